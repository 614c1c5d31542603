#include "BlockTestSupport.h"
#include "MessageCapture.h"
#include "TestSupport.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/ScratchComment.h"
#include "project/ZipIO.h"
#include "editor/DocumentView.h"
#include "editor/ScriptsPane.h"

#include <QPainter>

#include <memory>

namespace {

// A project file of one sprite whose record is given as JSON text, written as it stands.
QString writeProject(const QString& p_Path, const QByteArray& p_Sprite)
{
    const QByteArray l_Project = R"({"objName": "Stage", "quorin": {"robotType": 27, "fileVersion": 2},
                                     "costumes": [], "children": [)"
                                 + p_Sprite + "]}";
    ZipIO l_Zip(p_Path);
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
        if (l_pBlock && l_pBlock != l_pPane->mainBlock())
            l_Stacks.append(QStringLiteral("%1@%2,%3").arg(l_pBlock->m_op).arg(l_pBlock->x()).arg(l_pBlock->y()));
    }
    return l_Stacks;
}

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
    p_View.grab();
    QGraphicsScene* l_pScene = p_View.m_pScriptPane->scene();
    QImage l_Image(400, 400, QImage::Format_ARGB32_Premultiplied);
    l_Image.fill(Qt::white);
    QPainter l_Painter(&l_Image);
    l_pScene->render(&l_Painter, QRectF(l_Image.rect()), l_pScene->itemsBoundingRect());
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
        DocumentView l_Reopened(nullptr, nullptr);
        QVERIFY(l_Reopened.load(m_sandbox.filePath(QStringLiteral("far-saved.sb2"))));
        QCOMPARE(stacksOn(l_Reopened), l_Stacks);
        QCOMPARE(commentsOn(l_Reopened), l_Comments);
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    QuorinTest::SandboxScope m_sandbox;
};

QUORIN_TEST_MAIN(TestHostileProjects)
#include "tst_hostileprojects.moc"
