/*
 * Generates project files with extreme positions or very long texts, opens them as a user's file
 * would be, paints them and checks both the live items and what a save writes. The helpers at the
 * top write a file, read the stacks, comments and slots off the scene, and send mouse events; the
 * tests chain them as write, load, paint, compare, save, read again. Two tests drive a
 * DocumentView directly, while the third goes through the main window and its Open action. The
 * block tables must be built before the first document is loaded, which initTestCase sees to.
 */
#include "BlockTestSupport.h"
#include "EditorFixture.h"
#include "MessageCapture.h"
#include "SampleProject.h"
#include "TestSupport.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/ScratchComment.h"
#include "project/ZipIO.h"
#include "editor/DocContainer.h"
#include "editor/DocumentView.h"
#include "editor/ScriptsPane.h"
#include "net/ConnectorInstance.h"
#include "ui/MainWidget.h"
#include "ui/TopView.h"
#include "widgets/MessageDialog.h"

#include <QAction>
#include <QJsonArray>
#include <QPainter>

#include <memory>

namespace {

// A project file of one sprite whose record is given as JSON text, written as it stands.
QString writeProject(const QString& p_Path, const QByteArray& p_Sprite)
{
    // The record is spliced in unparsed, so the caller answers for its being valid JSON; the
    // closing "]}" ends the children list and the stage object.
    const QByteArray l_Project = R"({"objName": "Stage", "quorin": {"robotType": 27, "fileVersion": 2},
                                     "costumes": [], "children": [)"
                                 + p_Sprite + "]}";
    ZipIO l_Zip(p_Path);
    // The steps run in this order and stop at the first failure. An empty path then stands for
    // failure, which the tests check before they load anything.
    if (!l_Zip.Open() || !l_Zip.WriteData(l_Project, QStringLiteral("project.json")) || !l_Zip.Close())
        return QString();
    return p_Path;
}

// The stacks of the shown sprite as "selector@x,y", in canvas order, the main hat left out.
QStringList stacksOn(DocumentView& p_View)
{
    QStringList l_Stacks;
    ScriptsPane* l_pPane = p_View.m_pScriptPane;
    for (QGraphicsItem* l_pChild : l_pPane->rootItem()->childItems()) {
        Block* l_pBlock = asBlock(l_pChild);
        // arg() writes a double with six significant digits: 99999.5 and -100000 come out exactly,
        // but 99999.96 would read as 100000. Expected values in the tests have to fit into six
        // digits.
        if (l_pBlock && l_pBlock != l_pPane->mainBlock())
            l_Stacks.append(QStringLiteral("%1@%2,%3").arg(l_pBlock->m_op).arg(l_pBlock->x()).arg(l_pBlock->y()));
    }
    return l_Stacks;
}

// Gives each comment as "x,y widthxheight", in canvas order. The size is that of the bounding
// rectangle, so a margin added there would change the expected texts.
QStringList commentsOn(DocumentView& p_View)
{
    QStringList l_Comments;
    for (QGraphicsItem* l_pChild : p_View.m_pScriptPane->rootItem()->childItems()) {
        if (auto* l_pComment = dynamic_cast<ScratchComment*>(l_pChild)) {
            const QRectF l_Rect = l_pComment->boundingRect();
            l_Comments.append(QStringLiteral("%1,%2 %3x%4")
                                  .arg(l_pComment->x())
                                  .arg(l_pComment->y())
                                  .arg(l_Rect.width())
                                  .arg(l_Rect.height()));
        }
    }
    return l_Comments;
}

// Paints the shown document and its whole scene, as far as the items reach.
void paintEverything(DocumentView& p_View)
{
    p_View.resize(900, 600);
    p_View.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p_View));
    // grab() paints only what the viewport shows, so the scene is rendered separately below to
    // reach the items far outside it.
    p_View.grab();
    QGraphicsScene* l_pScene = p_View.m_pScriptPane->scene();
    QImage l_Image(400, 400, QImage::Format_ARGB32_Premultiplied);
    l_Image.fill(Qt::white);
    QPainter l_Painter(&l_Image);
    // The items' full extent is squeezed into the 400 pixel image. With the far positions that is
    // about 300,000 units across, or some 750 units a pixel.
    l_pScene->render(&l_Painter, QRectF(l_Image.rect()), l_pScene->itemsBoundingRect());
}

// Finds a stack by its position, which the tests use as its name; they therefore give their stacks
// distinct positions. Returns null if no block stands there.
Block* stackAt(DocumentView& p_View, QPointF p_Pos)
{
    for (QGraphicsItem* l_pChild : p_View.m_pScriptPane->rootItem()->childItems()) {
        if (Block* l_pBlock = asBlock(l_pChild); l_pBlock && l_pBlock->pos() == p_Pos)
            return l_pBlock;
    }
    return nullptr;
}

// Drags the stack with the mouse on the view's canvas so that its top left ends at the scene
// point, and releases it there.
void dragStack(DocumentView& p_View, Block* p_pBlock, QPointF p_To)
{
    ScriptsPane* l_pPane = p_View.m_pScriptPane;
    // Scrolling comes before mapFromScene, since the viewport point of a scene position changes
    // with the scroll offset.
    l_pPane->ensureVisible(QRectF(p_pBlock->pos(), QSizeF(40, 30)));
    QWidget* l_pViewport = l_pPane->viewport();
    // The press lands 4 units inside the top left corner, and the same grip offset is kept to the
    // end, so the corner rather than the pointer arrives at the target.
    const QPoint l_From = l_pPane->mapFromScene(p_pBlock->pos() + QPointF(4, 4));
    // A distance in scene units is added to viewport pixels, which holds for a view at scale 1.
    // From (40, 140) to (500, 400) it is (460, 260).
    const QPoint l_To = l_From + (p_To - p_pBlock->pos()).toPoint();
    using QuorinTest::EditorFixture;
    EditorFixture::send(l_pViewport, QEvent::MouseButtonPress, l_From, Qt::LeftButton, Qt::LeftButton);
    // Four even steps, here of (115, 65), the last one ending on the release point. A move names
    // no changed button but the left one as held, as Qt does for real mouse events.
    for (int i = 1; i <= 4; ++i)
        EditorFixture::send(l_pViewport, QEvent::MouseMove, l_From + (l_To - l_From) * i / 4, Qt::NoButton,
                            Qt::LeftButton);
    EditorFixture::send(l_pViewport, QEvent::MouseButtonRelease, l_To, Qt::LeftButton, Qt::NoButton);
}

// The first slot a block shows: in its label row (Scratch's notation) or its argument rows.
BlockArg* firstSlot(Block* p_pBlock)
{
    // The label row is searched before the argument rows, so a slot in the label wins. Null means
    // that the block has no slot in either.
    QList<ArgGroup*> l_Rows{p_pBlock->m_labelGroup};
    l_Rows.append(p_pBlock->m_argGroups);
    for (ArgGroup* l_pRow : qAsConst(l_Rows)) {
        for (const RowPart& l_Part : qAsConst(l_pRow->m_items)) {
            if (BlockArg* l_pSlot = asBlockArg(l_Part.item()))
                return l_pSlot;
        }
    }
    return nullptr;
}

// A long text as a failure message can show it.
QString describe(const QVariant& p_Value)
{
    // The length counts UTF-16 units, and the text is cut to 40 of them, as a failure would
    // otherwise print up to a million.
    const QString l_Text = p_Value.toString();
    return QStringLiteral("%1 characters: %2").arg(l_Text.size()).arg(l_Text.left(40));
}

} // namespace

class TestHostileProjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    // Scripts and comments that a damaged file places far beyond the canvas open within its
    // reach, are painted without overflow and are written back where they were brought.
    void farPositionsBroughtWithinReach()
    {
        // Both coordinates are limited independently to the range from -100000 to 100000: -1.7e308
        // and 2.5e5 become -100000 and 100000. The third stack sits just inside and on the limit
        // and must stay unchanged, as must the ordinary fourth one. A comment's width and height
        // of 1e308 also end at 100000.
        const QString l_Path = writeProject(m_sandbox.filePath(QStringLiteral("far.sb2")), QuorinTest::json(R"({
            'objName': 'Sprite1', 'costumes': [],
            'scripts': [[1e308, -1e308, [['say:', [['far']]]]],
                        [-1.7e308, 2.5e5, [['doForever', [[]], [['forward:', [['10']]]]]]],
                        [99999.5, -100000, [['turnRight:', [['15']]]]],
                        [40, 60, [['turnLeft:', [['15']]]]]],
            'scriptComments': [[1e308, -1e308, 1e308, 1e308, true, -1, 'far'],
                               [30, 40, 150, 80, true, -1, 'near']]
        })"));
        QVERIFY(!l_Path.isEmpty());
        const QStringList l_Stacks{QStringLiteral("say:@100000,-100000"), QStringLiteral("doForever@-100000,100000"),
                                   QStringLiteral("turnRight:@99999.5,-100000"), QStringLiteral("turnLeft:@40,60")};
        const QStringList l_Comments{QStringLiteral("100000,-100000 100000x100000"), QStringLiteral("30,40 150x80")};

        // Installed before the view exists, because QPainter reports its troubles as Qt messages
        // and not through return values.
        MessageCapture l_Messages;
        {
            DocumentView l_View(nullptr, nullptr);
            QVERIFY(l_View.load(l_Path));
            paintEverything(l_View);
            QVERIFY2(!l_Messages.contains(QStringLiteral("QPainter")), qPrintable(l_Messages.messages().join('\n')));
            QCOMPARE(stacksOn(l_View), l_Stacks);
            QCOMPARE(commentsOn(l_View), l_Comments);
            QVERIFY(l_View.save(m_sandbox.filePath(QStringLiteral("far-saved.sb2"))));
        }
        // The first view is gone by now, so these lists come from the saved file alone. Comparing
        // them with the same expectations shows that a limited position does not drift on a
        // further round.
        DocumentView l_Reopened(nullptr, nullptr);
        QVERIFY(l_Reopened.load(m_sandbox.filePath(QStringLiteral("far-saved.sb2"))));
        QCOMPARE(stacksOn(l_Reopened), l_Stacks);
        QCOMPARE(commentsOn(l_Reopened), l_Comments);
    }

    // A project with texts of 100,000 characters in slots (Scratch's "say" and the robot's
    // display block) beside a short one: the slots show the texts cut short, so that their
    // blocks stay narrow; a drop and its undo on the canvas, a save and a reopen keep the texts
    // whole, in the slots and in the file.
    void longTextsKeptWhole()
    {
        const QString l_Whole = QStringLiteral("0123456789").repeated(10000);
        // The placeholder is replaced after the JSON text is built, and replace() fills both
        // places. Digits need no JSON escapes, so the text can go in raw.
        const QString l_Path = writeProject(m_sandbox.filePath(QStringLiteral("long.sb2")), QuorinTest::json(R"({
            'objName': 'Sprite1', 'costumes': [],
            'scripts': [[40, 40, [['say:', [['%1']]]]],
                        [40, 140, [['say:', [['Hello!']]]]],
                        [40, 240, [['t5_display-string:', [['%1']]]]]]
        })").replace("%1", l_Whole.toLatin1()));
        QVERIFY(!l_Path.isEmpty());
        const QList<QPointF> l_Long{QPointF(40, 40), QPointF(40, 240)};
        const QString l_Saved = m_sandbox.filePath(QStringLiteral("long-saved.sb2"));
        {
            DocumentView l_View(nullptr, nullptr);
            QVERIFY(l_View.load(l_Path));
            paintEverything(l_View);
            for (const QPointF& l_Pos : l_Long) {
                Block* l_pBlock = stackAt(l_View, l_Pos);
                QVERIFY(l_pBlock);
                BlockArg* l_pSlot = firstSlot(l_pBlock);
                QVERIFY(l_pSlot);
                QVERIFY2(l_pSlot->m_value == QVariant(l_Whole), qPrintable(describe(l_pSlot->m_value)));
                // The slot holds two forms: m_value is the whole text, and shownText() the
                // shortened one for painting. Both are checked, as a cut that reached m_value
                // would be lost on saving.
                QCOMPARE(l_pSlot->shownText(), BlockArg::shownForm(l_Whole));
                // A row of 100,000 characters would be far wider than 1500 units, so this bound
                // fails if the block is laid out from the whole text.
                QVERIFY2(l_pBlock->boundingRect().width() < 1500,
                         qPrintable(QString::number(l_pBlock->boundingRect().width())));
            }

            // The pointer is used again after the undo, so the test relies on the drop and the
            // undo moving this same block and not building a new one.
            Block* l_pShort = stackAt(l_View, QPointF(40, 140));
            QVERIFY(l_pShort);
            dragStack(l_View, l_pShort, QPointF(500, 400));
            QCOMPARE(l_pShort->pos(), QPointF(500, 400));
            QVERIFY(l_View.IsModified());
            l_View.undo();
            QCOMPARE(l_pShort->pos(), QPointF(40, 140));
            QVERIFY(l_View.save(l_Saved));
        }
        // The long text is listed twice because two stacks hold it; the short one shows that the
        // moved stack was saved too.
        QJsonArray l_Texts;
        l_Texts.append(l_Whole);
        l_Texts.append(l_Whole);
        l_Texts.append(QStringLiteral("Hello!"));
        const QJsonValue l_Scripts = QuorinTest::valueAt(QuorinTest::projectJsonOf(l_Saved),
                                                         {QStringLiteral("children"), QStringLiteral("0"),
                                                          QStringLiteral("scripts")});
        QCOMPARE(QuorinTest::missingLeaves(l_Texts, l_Scripts).size(), 0);
        DocumentView l_Reopened(nullptr, nullptr);
        QVERIFY(l_Reopened.load(l_Saved));
        for (const QPointF& l_Pos : l_Long) {
            Block* l_pBlock = stackAt(l_Reopened, l_Pos);
            QVERIFY(l_pBlock);
            const QVariant l_Reread = firstSlot(l_pBlock)->m_value;
            QVERIFY2(l_Reread == QVariant(l_Whole), qPrintable(describe(l_Reread)));
        }
    }

    // Qt Test runs the test of the same name once for each row added here.
    void markedTextsOpenThroughTheWindow_data()
    {
        QTest::addColumn<QString>("text");
        const QString l_Acute(QChar(0x301));
        // U+0301 is a combining mark of one UTF-16 unit, so this row has 1,000,001 units but a
        // single visible character: a limit counted in visible characters would cut nothing. The
        // next row has 100 visible characters in 1,000,100 units, and the last has as many
        // characters as units.
        QTest::newRow("a letter, 1,000,000 marks") << QStringLiteral("a") + l_Acute.repeated(1000000);
        QTest::newRow("100 letters, 10,000 marks each") << (QStringLiteral("a") + l_Acute.repeated(10000)).repeated(100);
        QTest::newRow("1,000,000 letters") << QStringLiteral("a").repeated(1000000);
    }

    // Generated files whose "say" slot holds a text of a million UTF-16 units, few of them
    // characters as the user sees them, opened through the window's Open and painted: the slot
    // shows a bounded start of the text and keeps it whole, and a save writes it whole.
    void markedTextsOpenThroughTheWindow()
    {
        QFETCH(QString, text);
        // The text goes in as UTF-8, where each mark takes two bytes; Latin-1 has no such mark and
        // would lose it.
        const QString l_Path = writeProject(m_sandbox.filePath(QStringLiteral("marks.sb2")), QuorinTest::json(R"({
            'objName': 'Sprite1', 'costumes': [],
            'scripts': [[40, 40, [['say:', [['%1']]]]], [40, 140, [['say:', [['Hello!']]]]]]
        })").replace("%1", text.toUtf8()));
        QVERIFY(!l_Path.isEmpty());

        MainWidget l_Main(nullptr, nullptr);
        MessageDialog::setDefaultParent(&l_Main);
        DocContainer* l_pDocs = l_Main.m_pDocContainer;
        // Stands in for the file dialog, so that the Open action gets the path without waiting for
        // a user. The lambda refers to l_Path, which is declared before l_Main and so outlives it.
        l_pDocs->m_getOpenFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return l_Path; };
        l_Main.resize(1200, 800);
        l_Main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l_Main));
        l_Main.topView()->m_pOpenAction->trigger();
        // The switch to the opened document is a posted event. It is delivered here, so that
        // currentDocument() below gives the new document without a turn of the event loop.
        QCoreApplication::sendPostedEvents(l_pDocs, SetCurrentDocument::EventType);
        DocumentView* l_pView = l_pDocs->currentDocument();
        QVERIFY(l_pView);
        QCOMPARE(l_pView->m_path, l_Path);
        l_Main.grab();

        Block* l_pBlock = stackAt(*l_pView, QPointF(40, 40));
        QVERIFY(l_pBlock);
        BlockArg* l_pSlot = firstSlot(l_pBlock);
        QVERIFY(l_pSlot);
        QVERIFY2(l_pSlot->m_value == QVariant(text), qPrintable(describe(l_pSlot->m_value)));
        const QString l_Shown = l_pSlot->shownText();
        // The limit counts UTF-16 units, as size() does, so combining marks count against it like
        // letters.
        QVERIFY2(l_Shown.size() <= BlockArg::ShownUnits, qPrintable(QString::number(l_Shown.size())));
        // The last shown unit is left out of the comparison, since a shortened text may end in a
        // sign that is not part of the original.
        QVERIFY(text.startsWith(l_Shown.chopped(1)));
        QVERIFY2(l_pBlock->boundingRect().width() < 1500, qPrintable(QString::number(l_pBlock->boundingRect().width())));

        const QString l_Saved = m_sandbox.filePath(QStringLiteral("marks-saved.sb2"));
        QVERIFY(l_pView->save(l_Saved));
        const QJsonValue l_Written = QuorinTest::valueAt(QuorinTest::projectJsonOf(l_Saved),
                                                         {QStringLiteral("children"), QStringLiteral("0"),
                                                          QStringLiteral("scripts")});
        QJsonArray l_Texts;
        l_Texts.append(text);
        QCOMPARE(QuorinTest::missingLeaves(l_Texts, l_Written).size(), 0);

        // The default parent is cleared while l_Main still exists; it is a local object, and a
        // later dialog would otherwise get a destroyed parent.
        MessageDialog::setDefaultParent(nullptr);
        Net::ConnectorInstance::getInstance()->unlink();
    }

private:
    // Made in initTestCase and kept for all the tests of the run.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    // Shared by the tests, so each uses file names of its own; the rows of the marked texts write
    // the same two names in turn.
    QuorinTest::SandboxScope m_sandbox;
};

// The class has Q_OBJECT inside a .cpp file, so its generated moc code has to be included after
// it, or the program does not link.
QUORIN_TEST_MAIN(TestHostileProjects)
#include "tst_hostileprojects.moc"
