/*
 * Checks how a Block is built from its spec, type letter, colour, operator name and default
 * values, and how it behaves afterwards when arguments, operator or language change. Blocks are
 * made directly and put in a scene only where drawing or mouse events are tested; their rows are
 * turned into lists of words by describe and describeRow, so that a whole row is compared at once.
 * The tables made in initTestCase stay alive for the whole run. The interface language and the
 * menu handler are shared by the tests, so a test that changes one has to put it back.
 */
#include "TestSupport.h"
#include "BlockTestSupport.h"

#include "core/CSS.h"
#include "core/LanguageChanger.h"
#include "scene/TextLayoutCache.h"
#include "scene/QGraphicsTextField.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/BlockShape.h"
#include "blocks/RowPart.h"
#include "blocks/Speaker.h"
#include "blocks/Specs.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <memory>

namespace {

// Stands in wherever the colour is of no interest. It must not be -1: bareBlockHasNothing shows
// that a block of that colour gets no outline and no rows.
const int kColor = 0x4A6CD4;


// One part of a row in words: "label 'text'", "icon", or "<letter> slot" with "editable" and the
// menu name in brackets where it has one.
QString describe(const RowPart& part)
{
    // Labels and icons are told apart first because they have no item; only what is left is looked
    // up by its item, as a slot or as a nested block.
    if (part.isLabel())
        return QStringLiteral("label '%1'").arg(part.text());
    if (part.isIcon())
        return QStringLiteral("icon");
    QGraphicsItem* item = part.item();
    if (BlockArg* slot = asBlockArg(item)) {
        QString text = BlockArg::typeToString(slot->m_type) + QStringLiteral(" slot");
        if (slot->isEditable())
            text += QStringLiteral(" editable");
        // A slot can have an empty menu name, and then the brackets are left out: "%m." reads "m
        // slot", while "%m.sensor-color" reads "m slot [sensor-color]".
        if (!slot->m_menuName.isEmpty())
            text += QStringLiteral(" [%1]").arg(slot->m_menuName);
        return text;
    }
    if (Block* block = asBlock(item))
        return QStringLiteral("block ") + block->m_op;
    return QStringLiteral("?");
}

// Keeps the order of m_items, so position i here is also position i in m_kinds. Labels count as
// positions, unlike in m_args, which holds arguments alone.
QStringList describeRow(ArgGroup* row)
{
    QStringList items;
    for (const RowPart& part : qAsConst(row->m_items))
        items.append(describe(part));
    return items;
}

// The language belongs to the one LanguageChanger instance, so existing blocks follow the switch
// and it outlasts the test. Tests that switch go back to English at their end, since labels()
// expects "else" without choosing a language itself.
void setLanguage(LanguageChanger::eLanguage language)
{
    LanguageChanger::getInstance()->setLanguage(language);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the test it is named after, and that test runs once per row. QCOMPARE and QVERIFY
// return from the function they stand in when they fail, so the lines after them may not run.
class TestBlock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Made before the first test and held in a member, since the tests that call
        // Specs::getSpec come much later in the run.
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    // Runs after each test and each data row, failed ones included. The handler set in
    // rightClickOnDeclarationOpensTheHatsMenu refers to a local list, so it must not outlive that
    // test even when a check there returns early.
    void cleanup()
    {
        Block::MenuHandlerFunction = nullptr;
    }

    void typeLetters_data()
    {
        // The values streamed into a row must match these columns in number, order and type. The
        // outline therefore travels as an int, and the indents are listed as top, bottom, left,
        // right.
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("outline");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QList<int>>("indents");

        // The two common sets differ only in the top indent, 3 against 2.
        const QList<int> command{3, 3, 4, 3};
        const QList<int> other{2, 3, 4, 3};
        QTest::newRow("space") << " " << " " << int(CmdShape) << "" << command;
        // The empty letter gives the same outline and indents as the blank, but m_type keeps it
        // empty and does not turn it into " ".
        QTest::newRow("empty") << "" << "" << int(CmdShape) << "" << command;
        QTest::newRow("w") << "w" << "w" << int(CmdShape) << "" << command;
        QTest::newRow("b") << "b" << "b" << int(BooleanShape) << "reporter" << QList<int>{2, 3, 9, 7};
        QTest::newRow("r") << "r" << "r" << int(NumberShape) << "reporter" << QList<int>{2, 2, 6, 4};
        // "R" and "rR" are both stored as "r", so m_type no longer tells the three reporters
        // apart; code that needs the difference has to read m_isRequester and m_forceAsync.
        QTest::newRow("R") << "R" << "r" << int(NumberShape) << "reporter requester" << QList<int>{2, 2, 6, 4};
        QTest::newRow("rR") << "rR" << "r" << int(NumberShape) << "reporter requester async"
                            << QList<int>{2, 2, 6, 4};
        QTest::newRow("h") << "h" << "h" << int(HatShape) << "hat" << QList<int>{12, 3, 4, 3};
        QTest::newRow("c") << "c" << "c" << int(LoopShape) << "" << other;
        // Terminal goes with "cf" and "f" but not with plain "c": the second letter changes both
        // the outline and the flag.
        QTest::newRow("cf") << "cf" << "cf" << int(FinalLoopShape) << "terminal" << other;
        QTest::newRow("e") << "e" << "e" << int(IfElseShape) << "else" << other;
        QTest::newRow("f") << "f" << "f" << int(FinalCmdShape) << "terminal" << QList<int>{5, 3, 4, 3};
        QTest::newRow("o") << "o" << "o" << int(CmdOutlineShape) << "" << command;
        QTest::newRow("p") << "p" << "p" << int(ProcHatShape) << "hat" << other;
        QTest::newRow("unknown x") << "x" << "x" << int(RectShape) << "" << other;
        // Capital "C" is not taken for "c": it ends in RectShape with the same indents as the
        // unknown "x", and is stored unchanged.
        QTest::newRow("compared exactly") << "C" << "C" << int(RectShape) << "" << other;
    }
    void typeLetters()
    {
        QFETCH(QString, letter);
        QFETCH(QString, stored);
        QFETCH(int, outline);
        QFETCH(QString, flags);
        QFETCH(QList<int>, indents);

        Block block(QuorinTest::jsonSpec(QStringLiteral("label"), QString()), letter, kColor, QStringLiteral("someOp"), {});
        QCOMPARE(block.m_type, stored);
        QVERIFY(block.m_shape);
        QCOMPARE(int(block.m_shape->m_shapeType), outline);
        // As a child item the outline moves with the block and is deleted with it.
        QCOMPARE(block.m_shape->parentItem(), &block);

        // The names are gathered in a fixed order, so the flags column must list them in that
        // order: "rR" gives "reporter requester async". A flag set by mistake shows up as well as
        // one that is absent.
        QStringList actual;
        if (block.m_isReporter)
            actual << QStringLiteral("reporter");
        if (block.m_isRequester)
            actual << QStringLiteral("requester");
        if (block.m_forceAsync)
            actual << QStringLiteral("async");
        if (block.m_isHat)
            actual << QStringLiteral("hat");
        if (block.m_isTerminal)
            actual << QStringLiteral("terminal");
        if (block.m_elseLabel)
            actual << QStringLiteral("else");
        QCOMPARE(actual.join(QLatin1Char(' ')), flags);
        QCOMPARE((QList<int>{block.m_indentTop, block.m_indentBottom, block.m_indentLeft, block.m_indentRight}),
                 indents);
    }

    // The block's labels, the else label among them: records of their text in the interface font,
    // with no item of their own.
    void labels()
    {
        const RowPart label = RowPart::label(QStringLiteral("then"));
        QVERIFY(label.isLabel() && label.isDrawn());
        QVERIFY(!label.item());
        QCOMPARE(label.text(), QStringLiteral("then"));
        // The label's rectangle is measured against the layout of the same text, font and mode, so
        // the expected size follows the font of the machine and no pixel numbers are written down.
        const TextLayoutCache::Handle layout = TextLayoutCache::layout(QStringLiteral("then"), CSS::font(), TextLayoutCache::Lines);
        QCOMPARE(label.boundingRect(), layout->rect);
        QVERIFY(!label.boundingRect().isEmpty());
        // An empty text shows nothing and takes no room, as an empty label item did.
        RowPart emptied = label;
        // Changes a copy. The check on label.text() further down shows that a RowPart is a value:
        // setting the text of one leaves the one it was copied from alone.
        emptied.setText(QString());
        QCOMPARE(emptied.text(), QString());
        QCOMPARE(emptied.boundingRect(), QRectF());
        QCOMPARE(label.text(), QStringLiteral("then"));

        // The spec names only "if" and one slot; the else label comes from the type letter "e" and
        // is held in m_elseLabel, outside the rows.
        Block ifElse(QuorinTest::jsonSpec(QStringLiteral("if"), QStringLiteral("%b")), QStringLiteral("e"), kColor,
                     QStringLiteral("doIfElse"), {});
        QVERIFY(ifElse.m_elseLabel);
        QVERIFY(ifElse.m_elseLabel->isLabel());
        QCOMPARE(ifElse.m_elseLabel->text(), QStringLiteral("else"));
        // A label that had an item of its own would turn up among the children, where only the
        // outline and the slots are accepted.
        for (QGraphicsItem* child : ifElse.childItems())
            QVERIFY(child == ifElse.m_shape || asBlockArg(child));
    }

    // Row labels and icons and the else label are no items of the scene: the block's outline draws
    // each where it stands, in white for a label.
    void rowLabelsAndIconsAreDrawnByTheBlock()
    {
        QGraphicsScene scene;
        auto* block = new Block(QuorinTest::jsonSpec(QStringLiteral("@icon-openmotor start"), QStringLiteral("%b")),
                                QStringLiteral("e"), kColor, QStringLiteral("someOp"), {});
        scene.addItem(block);
        QCOMPARE(describeRow(block->m_labelGroup), (QStringList{QStringLiteral("icon"), QStringLiteral("label 'start'")}));
        // scene.items() lists children too, so the last condition lets through what a slot has
        // inside it, such as its text field.
        for (QGraphicsItem* item : scene.items())
            QVERIFY(item == block || item == block->m_shape || asBlockArg(item) || asBlockArg(item->parentItem()));

        // Read once, before any part is replaced, so that both pictures show the same area and can
        // be compared pixel by pixel.
        const QRectF shown = block->sceneBoundingRect();
        auto render = [&] {
            QImage image(shown.size().toSize(), QImage::Format_ARGB32);
            // A new QImage holds undefined pixels. Filling it gives both pictures the same ground,
            // and black keeps the white of the labels distinct from it.
            image.fill(Qt::black);
            QPainter painter(&image);
            // The area is drawn at the image's origin without scaling, so pixel (x, y) shows the
            // scene point shown.topLeft() + (x, y).
            scene.render(&painter, QRectF(QPointF(0, 0), shown.size()), shown);
            return image;
        };
        const QImage all = render();
        QVector<RowPart*> parts;
        // These pointers lead into m_items itself, so that a part can be swapped in place. They
        // hold only as long as nothing is added to or removed from the row.
        for (RowPart& part : block->m_labelGroup->m_items)
            parts.append(&part);
        parts.append(block->m_elseLabel.get());
        for (RowPart* part : qAsConst(parts)) {
            // Without the part: an empty label in its place.
            const RowPart kept = *part;
            *part = RowPart::label(QString());
            part->setPos(kept.pos());
            const QImage without = render();
            *part = kept;
            // Only the pixels under the part change; a label's own are white.
            const QRect area = QRectF(kept.pos() - shown.topLeft() + block->scenePos(), kept.boundingRect().size())
                                   .toAlignedRect();
            int inside = 0;
            int outside = 0;
            int white = 0;
            for (int y = 0; y < all.height(); ++y) {
                for (int x = 0; x < all.width(); ++x) {
                    if (all.pixel(x, y) != without.pixel(x, y))
                        ++(area.contains(x, y) ? inside : outside);
                    // White counts only where the two pictures differ, so white that belongs to
                    // something else, such as a slot, can't pass for the label's.
                    if (all.pixel(x, y) != without.pixel(x, y) && all.pixel(x, y) == qRgb(255, 255, 255))
                        ++white;
                }
            }
            // More than ten changed pixels inside show that the part was really drawn; none
            // outside shows that it keeps to its own rectangle.
            QVERIFY2(inside > 10 && outside == 0, qPrintable(QStringLiteral("%1 inside, %2 outside").arg(inside).arg(outside)));
            if (kept.isLabel())
                QVERIFY(white > 0);
        }
    }

    // The operator PROCEDURE_DEF overrides the indents of the letter: "h" alone gives 12, 3, 4, 3
    // in typeLetters_data, here it gives 20, 5, 5, 5. The spec text goes to a nested declaration
    // block and is not split into the hat's own row.
    void procedureDefinitionIndentsWhateverTheLetter()
    {
        Block hat(QStringLiteral("jump %n"), QStringLiteral("h"), Specs::procedureColor, Specs::PROCEDURE_DEF, {});
        QCOMPARE((QList<int>{hat.m_indentTop, hat.m_indentBottom, hat.m_indentLeft, hat.m_indentRight}),
                 (QList<int>{20, 5, 5, 5}));
        // "define" and the declaration stand once, in the argument row.
        QVERIFY(hat.m_labelGroup->m_items.isEmpty());
        QCOMPARE(describeRow(hat.m_argGroups.at(0)),
                 (QStringList{QStringLiteral("label 'define'"), QStringLiteral("block proc_declaration")}));
    }

    // The "define" label follows the language, and the hat is laid out anew around it.
    void procedureDefinitionFollowsTheLanguage()
    {
        // Sets English explicitly, so that the width measured next belongs to a known text
        // whatever ran before.
        setLanguage(LanguageChanger::English);
        Block hat(QStringLiteral("jump %n"), QStringLiteral("h"), Specs::procedureColor, Specs::PROCEDURE_DEF, {});
        const qreal englishWidth = hat.boundingRect().width();
        setLanguage(LanguageChanger::TChinese);
        QCOMPARE(describeRow(hat.m_argGroups.at(0)).at(0), QStringLiteral("label '定義'"));
        QVERIFY(hat.boundingRect().width() != englishWidth);
        setLanguage(LanguageChanger::English);
        QCOMPARE(describeRow(hat.m_argGroups.at(0)).at(0), QStringLiteral("label 'define'"));
        // Going there and back has to give the first width again; a layout that added to the old
        // size and did not start afresh would fail here.
        QCOMPARE(hat.boundingRect().width(), englishWidth);
    }

    void bareBlockHasNothing()
    {
        // The colour -1 wins over everything else given: the label, the "%n" and the default "5"
        // are all dropped. Code that handles such a block must expect m_shape and m_labelGroup to
        // be null.
        Block block(QuorinTest::jsonSpec(QStringLiteral("label"), QStringLiteral("%n")), QStringLiteral(" "), -1,
                    QStringLiteral("someOp"), {QStringLiteral("5")});
        QVERIFY(!block.m_shape);
        QVERIFY(!block.m_labelGroup);
        QVERIFY(block.m_argGroups.isEmpty());
        QVERIFY(block.m_defaultArgs.isEmpty());
        QCOMPARE(block.ArgsLength(), 0);
    }

    // The lists items and kinds run in parallel, one entry for each part of the row. Kinds keeps
    // the token as written for slots, and plain "label" or "icon" for the rest.
    void tokenGrammar_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("extendable");

        QTest::newRow("words and a number") << "move %n steps"
                                            << QStringList{"label 'move'", "n slot editable", "label 'steps'"}
                                            << QStringList{"label", "%n", "label"} << false;
        // Of these slots only d, n and s can be typed into; m and l offer a menu and b and c
        // neither.
        QTest::newRow("every slot kind")
            << "%b %c %d.direction %m.sensor-color %l.motor-port-2 %n %s"
            << QStringList{"b slot", "c slot", "d slot editable [direction]", "m slot [sensor-color]",
                           "l slot [motor-port-2]", "n slot editable", "s slot editable"}
            << QStringList{"%b", "%c", "%d.direction", "%m.sensor-color", "%l.motor-port-2", "%n", "%s"} << false;
        // The text is split at each single blank and empty pieces are kept as empty labels: a
        // trailing blank gives one at the end, and "a  b" gives "a", "" and "b".
        QTest::newRow("icon and trailing blank") << "@icon-openmotor " << QStringList{"icon", "label ''"}
                                                 << QStringList{"icon", "label"} << false;
        QTest::newRow("two blanks") << "a  b" << QStringList{"label 'a'", "label ''", "label 'b'"}
                                    << QStringList{"label", "label", "label"} << false;
        // A token that is not recognised falls back to a label and keeps its sign, so "@nosuch",
        // "%q" and "%" appear in the block as written.
        QTest::newRow("unknown icon") << "@nosuch" << QStringList{"label '@nosuch'"} << QStringList{"label"} << false;
        QTest::newRow("unknown slot letter") << "%q" << QStringList{"label '%q'"} << QStringList{"label"} << false;
        QTest::newRow("lone percent") << "%" << QStringList{"label '%'"} << QStringList{"label"} << false;
        // The name starts at the fourth character whatever the third one is: "%mxsensor" gives
        // "sensor" and "%m." gives an empty name. "%m" is too short to cut, and the whole token
        // becomes the name.
        QTest::newRow("menu name after the third character")
            << "%d.listItem %m. %m %mxsensor"
            << QStringList{"d slot editable [listItem]", "m slot", "m slot [%m]", "m slot [sensor]"}
            << QStringList{"%d.listItem", "%m.", "%m", "%mxsensor"} << false;
        // "%x" leaves neither a part nor a kind in the row; it only marks the block as extendable,
        // which brings one icon button.
        QTest::newRow("extendable") << "%x %n" << QStringList{"n slot editable"} << QStringList{"%n"} << true;
        // An empty text is handled apart from the splitting rule, which would otherwise leave one
        // empty label.
        QTest::newRow("empty part") << "" << QStringList{} << QStringList{} << false;
    }
    void tokenGrammar()
    {
        QFETCH(QString, part);
        QFETCH(QStringList, items);
        QFETCH(QStringList, kinds);
        QFETCH(bool, extendable);

        Block block(QuorinTest::jsonSpec(QStringLiteral("label"), part), QStringLiteral(" "), kColor, QStringLiteral("someOp"), {});
        ArgGroup* row = block.m_argGroups.at(0);
        QCOMPARE(describeRow(row), items);
        QCOMPARE(row->m_kinds, kinds);
        QCOMPARE(block.m_isExtendable, extendable);
        QCOMPARE(block.m_iconButtons.size(), extendable ? 1 : 0);
        // Slots are items of the block; labels and icons are records drawn by it.
        for (const RowPart& part : qAsConst(row->m_items)) {
            // Whether a part should be drawn is worked out from its description, then held against
            // isDrawn() and the item's parent. This inner part hides the text of the same name
            // fetched above.
            const bool drawn = describe(part).startsWith(QLatin1String("label")) || describe(part) == QLatin1String("icon");
            QCOMPARE(part.isDrawn(), drawn);
            QCOMPARE(part.item() ? part.item()->parentItem() : nullptr, drawn ? nullptr : &block);
        }
        QCOMPARE(describeRow(block.m_labelGroup), QStringList{QStringLiteral("label 'label'")});
    }

    void slotsOfARobotRowGetTheirLimits()
    {
        // "t5_startMotor:": the speed at argument 3 is limited to 0 ~ 100; the menus are not.
        const QStringList row = Specs::getSpec(QStringLiteral("t5_startMotor:"));
        // A spec row holds the spec, the type letter, a number that blockColor turns into the
        // colour, and the operator; from position 4 on come the default values.
        Block block(row.at(0), row.at(1), Specs::blockColor(row.at(2).toInt()), row.at(3), row.mid(4));
        ArgGroup* args = block.m_argGroups.at(0);
        QCOMPARE(args->m_args.size(), 4);
        QVERIFY(!args->blockArg(0)->m_limiter);
        QVERIFY(args->blockArg(3)->m_limiter);
        // The limiter is found by operator and argument index. The index counts slots only, so
        // labels between them don't shift it.
        QCOMPARE(args->blockArg(3)->m_limiter, BlockArgLimiter::create(QStringLiteral("t5_startMotor:"), 3));
        QCOMPARE(args->blockArg(3)->m_value, QVariant(QStringLiteral("30")));
    }

    void defaultValues()
    {
        Block block(QuorinTest::jsonSpec(QString(), QStringLiteral("%s %n %n")), QStringLiteral(" "), kColor,
                    QStringLiteral("someOp"), {QStringLiteral("_mouse_"), QStringLiteral("10")});
        ArgGroup* row = block.m_argGroups.at(0);
        // A slot keeps the value and the shown text apart: "_mouse_" stays the value while
        // "mouse-pointer" is shown. The third slot gets no default, so its value is the number 0
        // and its text is empty; the given "10" stays a string.
        QCOMPARE(row->blockArg(0)->m_value, QVariant(QStringLiteral("_mouse_")));
        QCOMPARE(row->blockArg(0)->m_text, QStringLiteral("mouse-pointer"));
        QCOMPARE(row->blockArg(1)->m_value, QVariant(QStringLiteral("10")));
        QCOMPARE(row->blockArg(1)->m_text, QStringLiteral("10"));
        QCOMPARE(row->blockArg(2)->m_value, QVariant(0));
        QCOMPARE(row->blockArg(2)->m_text, QString());
    }

    void argumentAddressing()
    {
        Block block(QuorinTest::jsonSpec(QStringLiteral("go"), QStringLiteral("%n to %s")), QStringLiteral(" "), kColor,
                    QStringLiteral("someOp"), {});
        block.addArgGroup();
        QCOMPARE(block.m_argGroups.size(), 2);

        // Arguments are numbered without the labels: in "%n to %s" the "%s" is argument 1, though
        // it is the third part of the row.
        QGraphicsItem* second = block.m_argGroups.at(1)->m_args.at(1);
        // The row sits above bit 32 and the argument below it, so argument 1 of row 1 is
        // 4294967296 + 1 = 4294967297.
        QCOMPARE(block.argIndexOf(second), (ArgsIndex(1) << 32) | 1);
        QCOMPARE(block.arg(makeArgsIndex(1, 1)), second);
        QCOMPARE(block.argType(second), QStringLiteral("%s"));
        QCOMPARE(block.blockArg(1, 1), asBlockArg(second));

        // An item that is not an argument of the block is answered with NoArgsIndex and an empty
        // kind, and an index that is negative or too large with null, so callers can test the
        // result.
        QGraphicsRectItem stranger;
        QCOMPARE(block.argIndexOf(&stranger), NoArgsIndex);
        QCOMPARE(block.argType(&stranger), QString());
        QVERIFY(!block.arg(NoArgsIndex));
        QVERIFY(!block.arg(makeArgsIndex(-1, 0)));
        QVERIFY(!block.arg(makeArgsIndex(0, -1)));
        QVERIFY(!block.blockArg(0, 5));
        QVERIFY(!block.blockArg(0, -1));
        // Two rows of two arguments give 2, so this is not the total over the rows.
        QCOMPARE(block.ArgsLength(), 2);

        // A reporter in a slot is an argument too; labels are not.
        Block reporter(QuorinTest::jsonSpec(QString(), QStringLiteral("%n + %n")), QStringLiteral("r"), kColor,
                       QStringLiteral("+"), {});
        block.setArg(0, 0, &reporter);
        QCOMPARE(block.arg(makeArgsIndex(0, 0)), &reporter);
        // The place now holds a block, so blockArg gives null while arg still finds it. The kind
        // belongs to the place and not to its content, hence "%n" for a reporter.
        QVERIFY(!block.blockArg(0, 0));
        QCOMPARE(block.argType(&reporter), QStringLiteral("%n"));
        // The reporter is a local and is destroyed before the block, so it is taken out first;
        // otherwise the block would be left holding an argument that no longer exists.
        block.removeBlock(&reporter);
    }

    void specWithoutArgsHasOneEmptyRow()
    {
        Block block(QuorinTest::jsonSpec(QStringLiteral("forever"), QString()), QStringLiteral("cf"), kColor,
                    QStringLiteral("doForever"), {});
        // A spec without arguments still has row 0, so code may use m_argGroups.at(0) on such a
        // block; only its items are absent.
        QCOMPARE(block.m_argGroups.size(), 1);
        QVERIFY(block.m_argGroups.at(0)->m_items.isEmpty());
        QCOMPARE(block.ArgsLength(), 0);
        QVERIFY(block.m_shape->m_loopArrow);
    }

    void variableReporterShowsItsName()
    {
        // For GET_VAR the spec is the bare variable name, which becomes the label as it is.
        Block variable(QStringLiteral("score"), QStringLiteral("r"), Specs::variableColor, Specs::GET_VAR, {});
        QCOMPARE(describeRow(variable.m_labelGroup), QStringList{QStringLiteral("label 'score'")});
        QCOMPARE(variable.ArgsLength(), 0);
        QVERIFY(variable.boundingRect().width() > variable.m_labelGroup->m_items.first().boundingRect().width());
    }

    void rightClickOnDeclarationOpensTheHatsMenu()
    {
        QList<Block*> asked;
        Block::MenuHandlerFunction = [&asked](QGraphicsSceneMouseEvent*, Block* block, BlockArg* slot, QString menu) {
            // A failed check here leaves only the lambda. The block is then not recorded, and the
            // comparison of asked fails too.
            QVERIFY(!slot);
            QVERIFY(menu.isEmpty());
            asked.append(block);
        };

        QGraphicsScene scene;
        auto* hat = new Block(QStringLiteral("jump"), QStringLiteral("p"), Specs::procedureColor,
                              Specs::PROCEDURE_DEF, {});
        scene.addItem(hat);
        // Part 0 of the row is the "define" label, so the declaration is part 1.
        Block* declaration = asBlock(hat->m_argGroups.at(0)->m_items.at(1).item());
        QVERIFY(declaration);
        QVERIFY(declaration->isEmbeddedInProcHat());

        // The event is handed straight to the target, with no search by position, so it needs no
        // coordinates and reaches the declaration even though that lies on the hat.
        auto rightRelease = [&scene](Block* target) {
            QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
            release.setButton(Qt::RightButton);
            scene.sendEvent(target, &release);
        };
        rightRelease(declaration);
        rightRelease(hat);
        QCOMPARE(asked, (QList<Block*>{hat, hat}));

        Block::MenuHandlerFunction = nullptr;
        rightRelease(hat); // no handler: nothing happens
        QCOMPARE(asked.size(), 2);
    }

    void changeOperatorForgetsThePrimitive()
    {
        Block block(QuorinTest::jsonSpec(QString(), QStringLiteral("%n + %n")), QStringLiteral("r"), kColor, QStringLiteral("+"),
                    {});
        // Stands for the function kept for "+". If changeOperator left it in place, the block
        // would be called "-" and still hold the old operation.
        block.m_primitive = [](Block*) { return QVariant(1); };
        block.changeOperator(QStringLiteral("-"));
        QCOMPARE(block.m_op, QStringLiteral("-"));
        QVERIFY(!block.m_primitive);
        QCOMPARE(block.m_argGroups.at(0)->m_args.size(), 2);
    }

    void languageSwitchKeepsValuesAndReporters()
    {
        setLanguage(LanguageChanger::SChinese);
        const QStringList row = Specs::getSpec(QStringLiteral("t5_startSmallMotor:"));
        auto block = std::make_unique<Block>(row.at(0), row.at(1), Specs::blockColor(row.at(2).toInt()), row.at(3),
                                             row.mid(4));
        ArgGroup* args = block->m_argGroups.at(0);
        BlockArg* port = args->blockArg(0);
        port->setArgValue(QStringLiteral("C"), QString());
        auto* reporter = new Block(QuorinTest::jsonSpec(QString(), QStringLiteral("%n + %n")), QStringLiteral("r"), kColor,
                                   QStringLiteral("+"), {});
        // The argument comes first and the row second: this puts the reporter in argument 1 of row
        // 0. From then on it is a child of the block, which deletes it.
        block->setArg(1, 0, reporter);
        QCOMPARE(describeRow(args).at(1), QStringLiteral("label '速度'"));

        setLanguage(LanguageChanger::English);
        // Pointers are compared, so a switch that rebuilt the slot and copied its value would
        // fail. Other code may hold on to a slot across a change of language.
        QCOMPARE(args->m_args.at(0), port);
        QCOMPARE(port->m_value, QVariant(QStringLiteral("C")));
        QCOMPARE(args->m_args.at(1), reporter);
        QCOMPARE(reporter->parentItem(), block.get());
        QCOMPARE(describeRow(args).at(1), QStringLiteral("label 'Speed'"));
        QCOMPARE(args->argType(reporter), QStringLiteral("%n"));

        // A row whose new spec has another number of arguments stays as it was.
        args->UpdateLang({kColor, QStringLiteral("%n %n %n")});
        // The new spec has three slots against two arguments and is refused as a whole: the label
        // and the kinds stay too. The 2 in m_kinds.at(2) counts parts, so it means the second
        // slot.
        QCOMPARE(args->m_args.size(), 2);
        QCOMPARE(describeRow(args).at(1), QStringLiteral("label 'Speed'"));
        QCOMPARE(args->m_kinds.at(2), QStringLiteral("%n"));
    }

    // A switch gives labels their new texts, keeps the icons' pictures and leaves the slots and
    // their shown texts alone.
    void languageSwitchKeepsTheRowItems()
    {
        setLanguage(LanguageChanger::English);
        const QStringList row = Specs::getSpec(QStringLiteral("t5_startMotor:"));
        Block block(row.at(0), row.at(1), Specs::blockColor(row.at(2).toInt()), row.at(3), row.mid(4));
        // Collects copies of the parts of one kind, label row first. Kinds of slots are tokens
        // such as "%n", so "slot" is recognised by the item instead. value(i) gives an empty text
        // when m_kinds is shorter than the row.
        const auto partsOf = [&block](const QString& kind) {
            QVector<RowPart> parts;
            for (ArgGroup* group : QList<ArgGroup*>{block.m_labelGroup} + block.m_argGroups) {
                for (int i = 0; i < group->m_items.size(); ++i) {
                    if (group->m_kinds.value(i) == kind || (kind == QLatin1String("slot") && asBlockArg(group->m_items.at(i).item())))
                        parts.append(group->m_items.at(i));
                }
            }
            return parts;
        };
        const auto itemsOf = [&partsOf](const QString& kind) {
            QList<QGraphicsItem*> items;
            for (const RowPart& part : partsOf(kind))
                items.append(part.item());
            return items;
        };
        // Compares the addresses of the pictures, so an equal but newly made pixmap would count as
        // a change.
        const auto picturesOf = [&partsOf] {
            QList<const QPixmap*> pictures;
            for (const RowPart& part : partsOf(QStringLiteral("icon")))
                pictures.append(part.picture());
            return pictures;
        };
        const QList<const QPixmap*> icons = picturesOf();
        const QList<QGraphicsItem*> slotItems = itemsOf(QStringLiteral("slot"));
        QCOMPARE(icons.size(), 1);
        QVERIFY(icons.first());
        QCOMPARE(slotItems.size(), 4);
        BlockArg* speed = asBlockArg(slotItems.last());
        QGraphicsTextField* field = speed->textField();

        setLanguage(LanguageChanger::SChinese);
        QCOMPARE(picturesOf(), icons);
        QCOMPARE(itemsOf(QStringLiteral("slot")), slotItems);
        // Reads the member directly to see that the text field is still the same object, so text
        // being edited in it would not lose its field.
        QCOMPARE(speed->m_textField, field);
        QCOMPARE(field->toPlainText(), QStringLiteral("30"));
        // Collected anew after the switch, because copies taken earlier would still carry the
        // English texts.
        const QVector<RowPart> chinese = partsOf(QStringLiteral("label"));
        QCOMPARE(chinese.first().text(), QStringLiteral("启动"));
        for (const RowPart& part : chinese + partsOf(QStringLiteral("icon")))
            QVERIFY(part.isDrawn() && !part.item());
        for (QGraphicsItem* item : slotItems)
            QCOMPARE(item->parentItem(), &block);
        setLanguage(LanguageChanger::English);
    }

    // Layout asked for under a hold happens once, when the outermost hold ends.
    void layoutWaitsForTheHold()
    {
        // Built without a hold, to give the position that the held stack must reach in the end.
        std::unique_ptr<Block> direct(QuorinTest::namedStack({QStringLiteral("A"), QStringLiteral("B")}));
        direct->bottomBlock()->insertBlock(QuorinTest::namedBlock(QStringLiteral("C")));
        std::unique_ptr<Block> held(QuorinTest::namedStack({QStringLiteral("A"), QStringLiteral("B")}));
        {
            // Holds nest: the end of the inner one must not start the layout while this one lasts.
            // Until then the inserted block stays at (0, 0), so positions read under a hold are
            // not yet valid.
            const Block::LayoutHold outer;
            {
                const Block::LayoutHold inner;
                held->bottomBlock()->insertBlock(QuorinTest::namedBlock(QStringLiteral("C")));
            }
            QCOMPARE(held->bottomBlock()->pos(), QPointF(0, 0));
        }
        QVERIFY(held->bottomBlock()->y() > 0);
        QCOMPARE(held->bottomBlock()->pos(), direct->bottomBlock()->pos());
    }

    void languageSwitchOfBlocksWithoutRow()
    {
        setLanguage(LanguageChanger::SChinese);
        // This operator has no row in the specs, so there is no English text to switch to and the
        // label keeps the one it was made with.
        Block unknown(QuorinTest::jsonSpec(QStringLiteral("启动"), QString()), QStringLiteral(" "), kColor,
                      QStringLiteral("noSuchSelector"), {});
        Block ifElse(Specs::getSpec(QStringLiteral("doIfElse")).at(0), QStringLiteral("e"), kColor,
                     QStringLiteral("doIfElse"), {});
        const QStringList mainRow = Specs::getSpec(Specs::MAIN);
        Block main(mainRow.at(0), mainRow.at(1), 0x25BDFC, Specs::MAIN, {});
        QCOMPARE(ifElse.m_elseLabel->text(), QStringLiteral("否则"));

        setLanguage(LanguageChanger::English);
        QCOMPARE(describeRow(unknown.m_labelGroup), QStringList{QStringLiteral("label '启动'")});
        QCOMPARE(ifElse.m_elseLabel->text(), QStringLiteral("else"));
        // Read after the switch, since the title has to be centred again for its new text: in a
        // block 100 wide a title 40 wide starts at 50 - 20 = 30.
        const RowPart& title = main.m_labelGroup->m_items.first();
        QCOMPARE(title.x(), main.boundingRect().width() * 0.5 - title.boundingRect().width() * 0.5);
    }

    void linkageMenuSwitchesTheSecondMenu()
    {
        const QStringList row = Specs::getSpec(QStringLiteral("t5_speaker:"));
        Block block(row.at(0), row.at(1), Specs::blockColor(row.at(2).toInt()), row.at(3), row.mid(4));
        BlockArg* category = block.blockArg(0, 0);
        BlockArg* item = block.blockArg(1, 0);
        // The categories and the submenus are matched by position, so the third category leads to
        // the third submenu. The sizes are checked first because at(2) needs three entries in both
        // lists.
        const QStringList categories = scratch::BlockMenus::m_menusData.value(category->m_menuName);
        const QStringList subMenus = Speaker::getSubMenu(category->m_menuName);
        QVERIFY(categories.size() >= 3 && subMenus.size() >= 3);
        const QVariant itemValue = item->m_value;

        block.setArg(0, 0, QVariant(categories.at(2)));
        QCOMPARE(item->m_menuName, subMenus.at(2));
        // Choosing a category changes only the menu that the second slot offers; the value already
        // in that slot stays.
        QCOMPARE(item->m_value, itemValue);
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

// The class with Q_OBJECT stands in a .cpp file, so the code that moc generates for it has to be
// included here, after the class is complete.
QUORIN_TEST_MAIN(TestBlock)
#include "tst_block.moc"
