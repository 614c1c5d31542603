/*
 * Drives block argument slots through their life: made from a kind letter, given a value by code,
 * typed into with real key events, undone and redone, and drawn. A slot keeps the whole text as
 * its value, while shownForm derives the shorter text it lays out, so many tests compare both
 * sides. Tests that type put a block on a canvas, show the window, call beginEdit and then send
 * keys; the canvas carries the undo stack whose count tells which changes were recorded. Refusals
 * come back as posted events that end in tooltip bubbles, so a test has to deliver posted events
 * before it reads a bubble. The canvas is rebuilt around each test, while the block tables are
 * built once.
 */
#include "CanvasFixture.h"
#include "TestSupport.h"
#include "BlockTestSupport.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "scene/QGraphicsImage.h"
#include "scene/QGraphicsLabel.h"
#include "scene/QGraphicsTextField.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/BlockShape.h"
#include "blocks/BlockShape2.h"
#include "blocks/Specs.h"
#include "blocks/ToolTipView.h"
#include "blocks/MenuEditCommand.h"

#include <QGraphicsScene>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>

#include <algorithm>
#include <memory>

using QuorinTest::blockFromRow;

namespace {

// Colour packed as 0xRRGGBB, here rgb(74, 108, 212). Slots that cannot be edited derive their fill
// from it; editable ones are white whatever it is.
const int kColor = 0x4A6CD4;

// Makes a block with the label "test" and the given argument codes, such as "%n" or "%s", without
// using a row of the block tables. The block has no parent when returned, so the caller puts it on
// a pane or a scene.
Block* blockWithArgs(const QString& args)
{
    // Building the spec as a JSON object and then serialising it takes care of quoting, so args
    // may hold characters that JSON would need escaped.
    QJsonObject spec{{QStringLiteral("labels"), QStringLiteral("test")}, {QStringLiteral("args"), args}};
    return new Block(QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact)), QStringLiteral(" "), kColor,
                     QStringLiteral("someOp"), {});
}

// Delivers what has been posted without running an event loop, so that a test can check the
// effects on its next line.
void flushEvents()
{
    QCoreApplication::sendPostedEvents();
    // A plain sendPostedEvents leaves pending deleteLater deletions to the event loop, so their
    // type is named here. It runs second because the events handled above may themselves ask for
    // deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reads the text of the one bubble on show by searching its child items for a label. An empty
// string means that the bubble has no label among its direct children.
QString bubbleText()
{
    // With no bubble or several, the count goes into the returned text, so a failed comparison
    // prints for example "<0 bubbles>" instead of crashing on first() or passing on the wrong
    // bubble.
    if (ToolTipView::m_toolTips.size() != 1)
        return QStringLiteral("<%1 bubbles>").arg(ToolTipView::m_toolTips.size());
    for (QGraphicsItem* child : ToolTipView::m_toolTips.first()->childItems()) {
        if (auto* label = dynamic_cast<QGraphicsLabel*>(child))
            return label->text();
    }
    return QString();
}

} // namespace

// Slots built directly on the stack, with a null last argument, serve the tests of measuring and
// drawing. Slots that record undo steps or get keys are reached through a block on the canvas
// instead.
class TestBlockArg : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. The tables stay in a member so that they last as long as
    // the test object, across the canvases that come and go.
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    // A new canvas for each test and each data row starts with an empty undo stack, which the
    // absolute stack counts in the tests rely on.
    void init()
    {
        m_canvas = std::make_unique<QuorinTest::CanvasFixture>();
        m_canvas->pane.resize(800, 400);
    }

    // Qt Test runs this after a failed test too, so shared state is put back here rather than at
    // the end of the test that changed it.
    void cleanup()
    {
        // The list of bubbles is static and outlives the canvas. A bubble left in it would add to
        // the count that bubbleText expects to be one in the next test.
        ToolTipView::hideAll();
        m_canvas.reset();
        // Follows the reset so that events and deletions posted while the canvas was being taken
        // down are handled now, not in the middle of the next test.
        flushEvents();
        // A handler set by a test may capture that test's local variables by reference, and those
        // are gone by now.
        Block::MenuHandlerFunction = nullptr;
    }

    // One row for each letter code, fixing its number from 1 to 7 along with what a new slot of
    // that kind looks like before a value is set.
    void kinds_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("outline"); // class and type
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("text"); // shows a text (in a field when editable)
        QTest::addColumn<bool>("menuIcon");
        QTest::addColumn<int>("numberKind");

        QTest::newRow("d") << "d" << 1 << true << "BlockShape 3" << QSize(30, 20) << QVariant() << true << true
                           << int(BlockArg::NT_FLOAT);
        // A new number slot starts with the value 0, while "d", which is a number slot too, starts
        // with none. Both count as NT_FLOAT before a text has been typed.
        QTest::newRow("n") << "n" << 2 << true << "BlockShape 3" << QSize(30, 20) << QVariant(0) << true << false
                           << int(BlockArg::NT_FLOAT);
        QTest::newRow("b") << "b" << 3 << false << "BlockShape 2" << QSize(30, 20) << QVariant(false) << false
                           << false << int(BlockArg::NT_NOT_NUMBER);
        // The colour slot is the one kind here smaller than the usual 30 by 20, and it shows
        // neither text nor arrow.
        QTest::newRow("c") << "c" << 4 << false << "BlockShape 1" << QSize(13, 13) << QVariant() << false << false
                           << int(BlockArg::NT_NOT_NUMBER);
        QTest::newRow("m") << "m" << 5 << false << "BlockShape2 1" << QSize(30, 20) << QVariant() << true << true
                           << int(BlockArg::NT_NOT_NUMBER);
        QTest::newRow("s") << "s" << 6 << true << "BlockShape 3" << QSize(30, 20) << QVariant() << true << false
                           << int(BlockArg::NT_NOT_NUMBER);
        QTest::newRow("l") << "l" << 7 << false << "BlockShape2 1" << QSize(30, 20) << QVariant() << true << true
                           << int(BlockArg::NT_NOT_NUMBER);
    }
    // Checks the letter table in both directions, then builds a slot of the kind and compares its
    // parts with the row. The slot has no value set, so these are the defaults.
    void kinds()
    {
        QFETCH(QString, letter);
        QFETCH(int, kind);
        QFETCH(bool, editable);
        QFETCH(QString, outline);
        QFETCH(QSize, size);
        QFETCH(QVariant, value);
        QFETCH(bool, text);
        QFETCH(bool, menuIcon);
        QFETCH(int, numberKind);

        QCOMPARE(int(BlockArg::stringToType(letter)), kind);
        QCOMPARE(BlockArg::typeToString(argType(kind)), letter);

        BlockArg slot(letter, kColor, editable, QStringLiteral("menu"), nullptr);
        QCOMPARE(int(slot.m_type), kind);
        QVERIFY(slot.m_shape);
        // The cast tells the two outline classes apart through the base pointer. Its name is
        // joined with the shape type, since type 1 occurs in both: "BlockShape 1" for "c" and
        // "BlockShape2 1" for "m" and "l".
        const QString shapeClass = dynamic_cast<BlockShape2*>(slot.m_shape) ? QStringLiteral("BlockShape2")
                                                                           : QStringLiteral("BlockShape");
        QCOMPARE(shapeClass + QLatin1Char(' ') + QString::number(slot.m_shape->m_shapeType), outline);
        QCOMPARE(QSize(slot.m_shape->m_width, slot.m_shape->m_topHeight), size);
        QCOMPARE(slot.m_value, value);
        QCOMPARE(slot.showsText(), text);
        // The field is made when first needed, for slots that can be edited.
        QVERIFY(!slot.m_textField);
        // Asked before the first call of textField(), which creates the field, so the pointer
        // shape must come from the slot's kind and not from a field that exists.
        QCOMPARE(slot.textShowsIBeam(), editable);
        // For a slot that cannot be edited, textField() makes nothing and returns null; for the
        // others it returns the new field, which is a child item of the slot.
        QCOMPARE(bool(slot.textField()), editable);
        if (editable) {
            QCOMPARE(slot.textField()->parentItem(), &slot);
            QVERIFY(slot.textField()->textInteractionFlags() & Qt::TextEditable);
            QCOMPARE(slot.textField()->cursor().shape(), Qt::IBeamCursor);
        }
        QCOMPARE(slot.isEditable(), editable);
        QCOMPARE(slot.hasMenuArrow(), menuIcon);
        QCOMPARE(int(slot.m_numberKind), numberKind);
        if (menuIcon) {
            QCOMPARE(slot.m_menuName, QStringLiteral("menu"));
            // Over the arrow the pointer shows a hand on number slots; menu slots show it whole.
            QCOMPARE(slot.menuArrowPoints(), kind == ArgNumberMenu);
        }
        // A menu slot's outline carries no drop shadow; the others keep theirs.
        QCOMPARE(!slot.m_shape->castsShadow(), dynamic_cast<BlockShape2*>(slot.m_shape) != nullptr);
        if (editable)
            QCOMPARE(slot.m_shape->m_color, QColor(Qt::white));
        else
            QCOMPARE(slot.m_shape->m_color.rgb(),
                     CommonHelper::colorWithBrightness(QColor(kColor).lighter(120), 235).rgb());
    }

    // Above the least width of 30 a slot is its text's width plus its kind's padding; menu
    // kinds keep their arrow 12 from the right edge.
    void longTextWidth_data()
    {
        // Each padding is a common 6 plus an amount for the kind. With the 13 extra of "m", for
        // example, a text 100 wide gives a slot 119 wide.
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("padding");
        QTest::newRow("d") << "d" << 6 + 10;
        QTest::newRow("n") << "n" << 6 + 3;
        QTest::newRow("b") << "b" << 6 + 8;
        QTest::newRow("m") << "m" << 6 + 13;
        QTest::newRow("s") << "s" << 6;
        QTest::newRow("l") << "l" << 6 + 13;
    }
    void longTextWidth()
    {
        QFETCH(QString, letter);
        QFETCH(int, padding);
        BlockArg slot(letter, kColor, true, QStringLiteral("menu"), nullptr);
        slot.setArgValue(QStringLiteral("a text wider than thirty"), QString());
        const int width = slot.m_shape->m_width;
        // Below this the least width would hide the padding, and a wrong padding could pass
        // unnoticed.
        QVERIFY(width > 30);
        // The sum is cut to an int, not rounded: a text 140.7 wide with padding 9 gives 149.
        QCOMPARE(width, int(slot.textRect().width() + padding));
        if (slot.hasMenuArrow())
            QCOMPARE(slot.menuArrowPos(), QPointF(width - 12, 7));
    }

    // Chinese and Latin text alike stands in the middle of the slot's height (Chinese text is
    // drawn in a fallback font with a taller line).
    void textStandsInTheMiddle_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("text");
        QTest::newRow("menu, Chinese") << "m" << "中中";
        QTest::newRow("menu, Latin") << "m" << "HH";
        // Draws the same text as the row before it, but in a slot that held Chinese first, so a
        // height kept from the earlier text would show up as a shift.
        QTest::newRow("menu, Latin after Chinese") << "m" << "HH";
        QTest::newRow("text, Chinese") << "s" << "中中";
        QTest::newRow("text, Latin") << "s" << "HH";
    }
    void textStandsInTheMiddle()
    {
        QFETCH(QString, letter);
        QFETCH(QString, text);
        BlockArg slot(letter, kColor, letter != QLatin1String("m"), QStringLiteral("menu"), nullptr);
        if (QString(QTest::currentDataTag()).endsWith(QLatin1String("after Chinese")))
            slot.setArgValue(QStringLiteral("中中"), QString());
        slot.setArgValue(text, QString());
        const QRectF field = slot.textRect();
        const bool white = letter == QLatin1String("m");
        // Paints the slot and searches the text's rectangle, narrowed by 2 on the left and right,
        // for pixels in the text colour. The pair holds the blank rows above and below the ink,
        // with a negative first number when no pixel matched.
        const QPair<int, int> margins = QuorinTest::inkMargins(&slot, field.adjusted(2, 0, -2, 0), [white](QRgb c) {
            // The text colours: white on menus, rgb(67, 67, 67) on the white of editable slots.
            return white ? qRed(c) > 200 && qGreen(c) > 200
                         : qAlpha(c) > 200 && qRed(c) < 110 && qGreen(c) < 110 && qBlue(c) < 110;
        });
        QVERIFY2(margins.first >= 0, "no text drawn");
        // One row of difference is allowed because an odd number of blank rows cannot be halved:
        // 11 rows split into 5 and 6.
        QVERIFY2(qAbs(margins.first - margins.second) <= 1,
                 qPrintable(QStringLiteral("%1 above, %2 below").arg(margins.first).arg(margins.second)));
    }

    // A letter or number outside the table must give kind 0 or an empty string, and a slot of such
    // a kind must still be constructible, with no shape, no field and an empty rectangle.
    void lettersOutsideTheTable()
    {
        QCOMPARE(int(BlockArg::stringToType(QStringLiteral("x"))), 0);
        QCOMPARE(int(BlockArg::stringToType(QString())), 0);
        QCOMPARE(BlockArg::typeToString(argType(9)), QString());
        BlockArg unknown(QStringLiteral("x"), kColor, true, QString(), nullptr);
        QVERIFY(!unknown.m_shape);
        QVERIFY(!unknown.m_textField);
        QVERIFY(!unknown.showsText());
        QCOMPARE(unknown.boundingRect(), QRectF());

        // The colour -1 leaves out the shape even for a known kind. Such a slot still has its
        // number kind and takes values, so setting a value may not depend on there being a shape
        // to resize.
        BlockArg bare(QStringLiteral("n"), -1, true, QString(), nullptr);
        QVERIFY(!bare.m_shape);
        QCOMPARE(int(bare.m_numberKind), int(BlockArg::NT_FLOAT));
        bare.setArgValue(QVariant(4), QString());
        QCOMPARE(bare.m_value, QVariant(4));
    }

    // Typing through real key events into the speed slot of a motor block (limited to 0 ~ 100).
    void typingIntoANumberSlot()
    {
        Block* block = blockFromRow(QStringLiteral("t5_startMotor:"));
        m_canvas->pane.addChild(block);
        // The first index is the argument's position and the second the row, so this is argument 3
        // of the block's first row.
        BlockArg* speed = block->blockArg(3, 0);
        QVERIFY(speed->m_limiter);
        QCOMPARE(speed->m_text, QStringLiteral("30"));
        showCanvas();

        speed->beginEdit();
        // Editing starts with the caret behind the "30", which is why the next digit makes 305 and
        // not 530.
        QCOMPARE(speed->m_textField->getCursorPosition(), 2);
        QUndoStack& stack = m_canvas->stack;
        QCOMPARE(stack.count(), 0);

        // Refused: 305 is above 100. The text comes back, nothing is recorded, the bubble follows.
        QTest::keyClick(&m_canvas->pane, Qt::Key_5);
        QCOMPARE(speed->m_textField->toPlainText(), QStringLiteral("30"));
        QCOMPARE(speed->m_textField->getCursorPosition(), 2);
        // The refusal leaves the value alone as well as the text. A value set by typing is a
        // string, so the comparison is with the text "30" and not with the number.
        QCOMPARE(speed->m_value, QVariant(QStringLiteral("30")));
        QCOMPARE(stack.count(), 0);
        QVERIFY(ToolTipView::m_toolTips.isEmpty());
        // The bubble hangs on an event posted to the slot, so none exists right after the key
        // press. Sending just this event type to this slot brings it up without handling unrelated
        // events.
        QCoreApplication::sendPostedEvents(speed, RefusalEvent::EventType);
        QCOMPARE(bubbleText(), QStringLiteral("0 ~ 100"));

        // Accepted keystrokes: one undo step each, the value is the text.
        QTest::keyClick(&m_canvas->pane, Qt::Key_Backspace);
        QCOMPARE(speed->m_textField->toPlainText(), QStringLiteral("3"));
        QCOMPARE(stack.count(), 1);
        QTest::keyClick(&m_canvas->pane, Qt::Key_7);
        QCOMPARE(speed->m_textField->toPlainText(), QStringLiteral("37"));
        QCOMPARE(speed->m_value, QVariant(QStringLiteral("37")));
        QCOMPARE(stack.count(), 2);
        // The digit went in at the caret, which now stands behind it: "3" with the caret at 1
        // becomes "37" with the caret at 2.
        QCOMPARE(speed->m_textField->getCursorPosition(), 2);

        // Ctrl+Z in the field reaches the document's stack.
        QTest::keyClick(&m_canvas->pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(speed->m_textField->toPlainText(), QStringLiteral("3"));
        QCOMPARE(speed->m_value, QVariant(QStringLiteral("3")));
        QCOMPARE(speed->m_textField->getCursorPosition(), 1);
        // Undo puts another text into the field while the user is still in it, so both the focus
        // and a sensible caret position have to survive that.
        QVERIFY(speed->m_textField->hasFocus());
        stack.undo();
        QCOMPARE(speed->m_textField->toPlainText(), QStringLiteral("30"));
        QCOMPARE(speed->m_value, QVariant(QStringLiteral("30")));
        // Steps taken from the keyboard and steps taken on the stack directly are mixed on
        // purpose: both move the same index. The texts run 37, 3, 30, then 3 and 37 again.
        QTest::keyClick(&m_canvas->pane, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(speed->m_value, QVariant(QStringLiteral("3")));
        stack.redo();
        QCOMPARE(speed->m_textField->toPlainText(), QStringLiteral("37"));
        // Undo and redo move the index within the stack and add no command, so the count is still
        // that of the two accepted keys.
        QCOMPARE(stack.count(), 2);
    }

    // Every position of the limits table is a slot of its block's row that can be typed into,
    // and that slot checks with the position's limits: a limit put on a menu or on a position
    // the row does not have would check nothing.
    void everyLimitMeetsASlotTypedInto()
    {
        // Positions that fail are gathered and reported together, so one run names the whole set
        // instead of stopping at the first.
        QStringList astray;
        for (auto selector = g_Limiters.cbegin(); selector != g_Limiters.cend(); ++selector) {
            // A few selectors have no row: their blocks come only from files, shown as read.
            if (Specs::getSpec(selector.key()).size() < 4)
                continue;
            // This block is put on no canvas, so the unique_ptr owns it and deletes it before the
            // next selector.
            std::unique_ptr<Block> block(blockFromRow(selector.key()));
            QList<ArgGroup*> rows = block->m_argGroups;
            // Slots may also stand among the labels, in a group kept apart from the argument
            // groups and absent in some blocks. Leaving it out would report limits that are in
            // fact met there.
            if (block->m_labelGroup)
                rows.prepend(block->m_labelGroup);
            for (auto index = selector->cbegin(); index != selector->cend(); ++index) {
                BlockArgLimiter* limiter = BlockArgLimiter::create(selector.key(), index.key());
                // One matching row is enough, because the table names a position and not the row
                // it belongs to.
                const bool met = std::any_of(rows.cbegin(), rows.cend(), [&](ArgGroup* row) {
                    // value() gives null for a position the row lacks, and findBlockArg(nullptr)
                    // is null too. Since the lookup climbs from an item to its slot, the
                    // comparison after it makes sure that the item at this position is the slot
                    // itself.
                    BlockArg* slot = findBlockArg(row->m_args.value(index.key()));
                    return slot && slot == row->m_args.value(index.key()) && slot->isEditable()
                           && slot->m_limiter == limiter;
                });
                if (!met)
                    astray.append(QStringLiteral("%1 %2").arg(selector.key()).arg(index.key()));
            }
        }
        QVERIFY2(astray.isEmpty(), qPrintable(astray.join(QStringLiteral(", "))));
    }

    // The smart motor's angle, the third slot after the motor and direction menus, takes 0 to
    // 90 degrees as typed.
    void smartMotorAngleIsLimited()
    {
        Block* block = blockFromRow(QStringLiteral("t9_smartMotor:"));
        m_canvas->pane.addChild(block);
        QVERIFY(!block->blockArg(1, 0)->m_limiter);
        BlockArg* angle = block->blockArg(2, 0);
        QVERIFY(angle->isEditable());
        QCOMPARE(angle->m_text, QStringLiteral("30"));
        showCanvas();

        angle->beginEdit();
        // The caret stands behind "30", so the key would make 301, which is above 90.
        QTest::keyClick(&m_canvas->pane, Qt::Key_1);
        QCOMPARE(angle->m_textField->toPlainText(), QStringLiteral("30"));
        QCoreApplication::sendPostedEvents(angle, RefusalEvent::EventType);
        QCOMPARE(bubbleText(), QStringLiteral("0 ~ 90"));
        // The bubble is cleared before typing goes on, so it cannot be taken for the answer to a
        // later key.
        ToolTipView::hideAll();
        QTest::keyClick(&m_canvas->pane, Qt::Key_Backspace);
        QTest::keyClick(&m_canvas->pane, Qt::Key_Backspace);
        QTest::keyClicks(&m_canvas->pane, QStringLiteral("91"));
        // "9" is taken and "91" refused, so the value stops at 9. The two Backspaces below then
        // clear the slot, the second finding nothing left to delete.
        QCOMPARE(angle->m_value, QVariant(QStringLiteral("9")));
        QTest::keyClick(&m_canvas->pane, Qt::Key_Backspace);
        QTest::keyClick(&m_canvas->pane, Qt::Key_Backspace);
        QTest::keyClicks(&m_canvas->pane, QStringLiteral("90"));
        QCOMPARE(angle->m_value, QVariant(QStringLiteral("90")));
        // A sign behind the digits would make "90-", which is refused, so the value stays at the
        // upper limit of 90, itself allowed.
        QTest::keyClicks(&m_canvas->pane, QStringLiteral("-"));
        QCOMPARE(angle->m_value, QVariant(QStringLiteral("90")));
    }

    // Without a limiter nothing typed is refused, so the test can follow how the number kind and
    // the width change with the text.
    void numberSlotWithoutLimits()
    {
        Block* block = blockWithArgs(QStringLiteral("%n"));
        m_canvas->pane.addChild(block);
        BlockArg* slot = block->blockArg(0, 0);
        QVERIFY(!slot->m_limiter);
        showCanvas();
        slot->beginEdit();

        QTest::keyClicks(&m_canvas->pane, QStringLiteral("12"));
        QCOMPARE(slot->m_value, QVariant(QStringLiteral("12")));
        // The kind comes from the text typed so far: a new slot is NT_FLOAT, "12" makes it NT_INT,
        // and "12.5" turns it back to NT_FLOAT.
        QCOMPARE(int(slot->m_numberKind), int(BlockArg::NT_INT));
        QCOMPARE(m_canvas->stack.count(), 2);
        // The 9 is the padding of a number slot, 6 + 3. A short text may stay under the least
        // width of 30, hence the maximum.
        const int expected = qMax(30, int(slot->m_textField->boundingRect().width() + 9));
        QCOMPARE(slot->m_shape->m_width, expected);

        QTest::keyClicks(&m_canvas->pane, QStringLiteral(".5"));
        QCOMPARE(int(slot->m_numberKind), int(BlockArg::NT_FLOAT));
        QTest::keyClicks(&m_canvas->pane, QStringLiteral("ab"));
        QCOMPARE(slot->m_text, QStringLiteral("12.5ab"));
        // One step for each of the six accepted characters in "12.5ab"; the letters are recorded
        // like the digits.
        QCOMPARE(m_canvas->stack.count(), 6);

        // Return ends the edit.
        QTest::keyClick(&m_canvas->pane, Qt::Key_Return);
        QVERIFY(!slot->m_textField->hasFocus());
    }

    // A language switch in the middle of an edit leaves the caret where it was.
    void languageSwitchKeepsTheCaret_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("expected");
        QTest::newRow("caret at the end") << 0 << "Hello world";
        // After typing the text is "Hello wor". Three steps left put the caret in front of the
        // "w", so "ld" typed after the switch lands there; a caret reset to the end would give
        // "Hello world" in this row as well.
        QTest::newRow("caret inside") << 3 << "Hello ldwor";
    }
    void languageSwitchKeepsTheCaret()
    {
        QFETCH(int, left);
        QFETCH(QString, expected);
        // The language is set explicitly so that the later change to English is a real switch,
        // whatever language an earlier test left behind.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
        Block* block = blockWithArgs(QStringLiteral("%s"));
        m_canvas->pane.addChild(block);
        BlockArg* slot = block->blockArg(0, 0);
        slot->setArgValue(QStringLiteral("Hello"), QString());
        showCanvas();
        slot->beginEdit();
        QTest::keyClicks(&m_canvas->pane, QStringLiteral(" wor"));
        for (int i = 0; i < left; ++i)
            QTest::keyClick(&m_canvas->pane, Qt::Key_Left);

        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        QVERIFY(slot->m_textField->hasFocus());
        QTest::keyClicks(&m_canvas->pane, QStringLiteral("ld"));
        QCOMPARE(slot->m_textField->toPlainText(), expected);
    }

    // Values set by code, as when a block is filled in, must not become undo steps. Typing is what
    // records.
    void setArgValueRecordsNothing()
    {
        Block* block = blockWithArgs(QStringLiteral("%n"));
        m_canvas->pane.addChild(block);
        BlockArg* slot = block->blockArg(0, 0);
        slot->setArgValue(QVariant(7), QString());
        QCOMPARE(slot->shownText(), QStringLiteral("7"));
        QCOMPARE(slot->m_value, QVariant(7));
        // The value keeps the type it was given: an int stays an int and is turned into text just
        // for showing, while typing would leave a string.
        QCOMPARE(slot->m_value.type(), QVariant::Int);
        QCOMPARE(m_canvas->stack.count(), 0);

        // An invalid QVariant empties the slot, and the value becomes null rather than an empty
        // string.
        slot->setArgValue(QVariant(), QString());
        QCOMPARE(slot->shownText(), QString());
        QVERIFY(slot->m_value.isNull());
    }

    void editEndChecksCompletion()
    {
        // The wait slot accepts 0 while typing but not as a finished value (0.01 ~ 60).
        Block* block = blockFromRow(QStringLiteral("wait:elapsed:from:"));
        m_canvas->pane.addChild(block);
        BlockArg* seconds = block->blockArg(0, 0);
        showCanvas();
        seconds->beginEdit();
        QTest::keyClick(&m_canvas->pane, Qt::Key_Backspace);
        QTest::keyClick(&m_canvas->pane, Qt::Key_0);
        QCOMPARE(seconds->m_text, QStringLiteral("0"));
        QTest::keyClick(&m_canvas->pane, Qt::Key_Return);
        flushEvents();
        QCOMPARE(bubbleText(), QStringLiteral("0.01 ~ 60"));
        QCOMPARE(seconds->m_text, QStringLiteral("0"));
        // Ending the edit checks the text against the stricter limit for finished values. When
        // that fails, the text stays for the user to correct, but it is not taken as the completed
        // text.
        QCOMPARE(seconds->m_completedText, QString());

        seconds->beginEdit();
        QTest::keyClick(&m_canvas->pane, Qt::Key_2);
        QTest::keyClick(&m_canvas->pane, Qt::Key_Return);
        // The caret starts behind the "0" left over from before, giving "02". As a number that
        // lies within 0.01 to 60, so it is completed, and the text is kept as typed with its
        // leading zero.
        QCOMPARE(seconds->m_completedText, QStringLiteral("02"));
    }

    void menuSlotShowsLabels()
    {
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
        Block* block = blockFromRow(QStringLiteral("t5_led:"));
        m_canvas->pane.addChild(block);
        BlockArg* color = block->blockArg(0, 0);
        QCOMPARE(color->m_menuName, QStringLiteral("led-color"));
        QCOMPARE(color->m_text, QStringLiteral("红"));

        // The second argument is a label to show in place of the one looked up for the value. An
        // empty string there, as in the other tests, lets the slot find its own text.
        color->setArgValue(QStringLiteral("绿"), QStringLiteral("shown as given"));
        QCOMPARE(color->m_text, QStringLiteral("shown as given"));
        QCOMPARE(color->m_value, QVariant(QStringLiteral("绿")));

        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        // A language switch works the label out again from the value and the menu name, so the
        // label given by hand is lost while the value stays the same.
        QCOMPARE(color->m_text, scratch::BlockMenus::translateMenu(QStringLiteral("led-color"), QStringLiteral("绿")));
        QVERIFY(color->m_text != QStringLiteral("绿"));
        // The index counts from 0 and is found through the value, so it does not change with the
        // language of the label.
        QCOMPARE(color->ArgValueMenuIndex(), 1);

        // A value the menu does not list is shown as it is and has the index -1; it is neither
        // refused nor replaced by an item.
        color->setArgValue(QStringLiteral("not an item"), QString());
        QCOMPARE(color->m_text, QStringLiteral("not an item"));
        QCOMPARE(color->ArgValueMenuIndex(), -1);
        QCOMPARE(block->blockArg(0, 0)->m_type, ArgMenu);

        // A long text widens the slot and keeps the arrow 12 from its right edge.
        const int width = color->m_shape->m_width;
        QCOMPARE(width, qMax(30, int(color->textRect().width() + 6 + 13)));
        QCOMPARE(color->menuArrowPos(), QPointF(width - 12, 7));
        QVERIFY(width > 30);
    }

    // A slot that cannot be edited draws a one-line text itself; a text of several lines, which
    // only a document lays out, gets a field, which the slot is then measured by.
    void textOfSeveralLinesGetsAField()
    {
        BlockArg slot(QStringLiteral("m"), kColor, false, QStringLiteral("menu"), nullptr);
        slot.setArgValue(QStringLiteral("one"), QString());
        QVERIFY(!slot.m_textField);
        const qreal oneLine = slot.textRect().height();

        slot.setArgValue(QStringLiteral("one\ntwo"), QString());
        QVERIFY(slot.m_textField);
        QVERIFY(!slot.isEditable());
        QCOMPARE(slot.shownText(), QStringLiteral("one\ntwo"));
        QCOMPARE(slot.m_text, QStringLiteral("one\ntwo"));
        QVERIFY(slot.textRect().height() > oneLine);
        // Once there is a field, the width follows the field's rectangle, with the same padding as
        // for a menu text the slot draws itself.
        QCOMPARE(slot.m_shape->m_width, qMax(30, int(slot.m_textField->boundingRect().width() + 6 + 13)));
        QCOMPARE(slot.m_textField->defaultTextColor(), QColor(Qt::white));
    }

    // A text far longer than a slot can show, as a file may hold, stays whole as the value but
    // is measured and drawn cut short, ending in an ellipsis: the slot is as wide as for that
    // part alone.
    void longTextShownCutShort_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("text");
        // The phrase has 27 characters, so this makes 108,000 of them.
        const QString letters = QStringLiteral("Lorem ipsum dolor sit amet ").repeated(4000);
        QTest::newRow("text") << "s" << true << letters;
        QTest::newRow("number") << "n" << true << QStringLiteral("7").repeated(100000);
        QTest::newRow("menu") << "m" << false << letters;
        QTest::newRow("Chinese") << "s" << true << QStringLiteral("长文本").repeated(40000);
        // The break lies far behind the part shown. Whether a slot needs a field has to be decided
        // by the shown text, or this row would get one for a single visible line.
        QTest::newRow("line break beyond the cut") << "s" << true << letters + QStringLiteral("\nend");
        QTest::newRow("surrogate pairs") << "s" << true << QStringLiteral("a\U0001F600").repeated(40000);
        QTest::newRow("combining marks") << "s" << true << QStringLiteral("e\u0301\u0302").repeated(40000);
        QTest::newRow("joined emoji") << "s" << true
                                      << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467").repeated(40000);
    }
    void longTextShownCutShort()
    {
        QFETCH(QString, letter);
        QFETCH(bool, editable);
        QFETCH(QString, text);
        BlockArg slot(letter, kColor, editable, QStringLiteral("menu"), nullptr);
        slot.setArgValue(text, QString());
        QCOMPARE(slot.m_value, QVariant(text));
        QCOMPARE(slot.m_text, text);

        const QString shown = slot.shownText();
        QCOMPARE(shown, BlockArg::shownForm(text));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The ellipsis is one UTF-16 unit, so chopping one unit leaves what was taken from the
        // text, which has to be its unchanged beginning.
        QVERIFY(text.startsWith(shown.chopped(1)));
        QVERIFY(!slot.m_textField);

        // The shown form counts as text of its own here: 99 characters and the ellipsis make 100,
        // so it passes through whole, and a second slot given just this text must come out with
        // the same measures.
        BlockArg reference(letter, kColor, editable, QStringLiteral("menu"), nullptr);
        reference.setArgValue(shown, QString());
        QCOMPARE(reference.shownText(), shown);
        QCOMPARE(slot.m_shape->m_width, reference.m_shape->m_width);
        QCOMPARE(slot.textRect(), reference.textRect());
    }

    // A slot shows at most 100 characters as the user sees them: a longer text shows its first 99
    // and an ellipsis. A character of several code points (joined emoji, flags, modifiers,
    // combining marks of any plane, Hangul syllables of conjoining jamo, a CR LF line break) is
    // kept whole or left out whole. Where the cut falls, counted in UTF-16 units, lies inside such
    // a character in these rows.
    void shownFormKeepsCharactersWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString ellipsis(QChar(0x2026));
        // Makes the rows in which characters of several units repeat. The text before them has to
        // be made of one-unit characters, as its size is taken for its number of characters.
        const auto row = [&](const char* name, const QString& before, const QString& character) {
            // The text: what stands before, then the character far more often than shown.
            const int kept = BlockArg::ShownLength - 1 - before.size();
            QTest::newRow(name) << before + character.repeated(200) << before + character.repeated(kept) + ellipsis;
        };
        row("family joined by U+200D", QString(), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"));
        row("flags", QStringLiteral("a"), QStringLiteral("\U0001F1E8\U0001F1F3"));
        row("skin-tone modifier", QStringLiteral("a"), QStringLiteral("\U0001F44D\U0001F3FD"));
        row("variation selector U+E0100", QStringLiteral("ab"), QStringLiteral("\u9F50\U000E0100"));
        row("supplementary mark U+1D165", QStringLiteral("ab"), QStringLiteral("e\U0001D165"));
        row("conjoining jamo", QStringLiteral("a"), QStringLiteral("\u1100\u1161\u11A8"));
        row("CR LF", QStringLiteral("ab"), QStringLiteral("\r\n"));
        row("combining marks", QStringLiteral("a"), QStringLiteral("e\u0301\u0302"));

        // At most ShownUnits UTF-16 units, the ellipsis among them: as many whole characters as
        // fit.
        const QString acute(QChar(0x301));
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // The joined family is 8 units long, so this is exactly 800 units in exactly 100
        // characters. Both limits are met and nothing is cut.
        QTest::newRow("100 characters of 8 units") << family.repeated(100) << family.repeated(100);
        // With 25 of these characters the result has 1 + 775 + 1 = 777 units. A 26th would bring
        // it to 808, so the units end the text long before 100 characters do.
        QTest::newRow("characters of 31 units")
            << QStringLiteral("a") + (QStringLiteral("e") + acute.repeated(30)).repeated(200)
            << QStringLiteral("a") + (QStringLiteral("e") + acute.repeated(30)).repeated(25) + ellipsis;
        const QString nineUnits = QStringLiteral("e") + acute.repeated(8);
        // The count of 100 characters is fine here, but 1 + 99 * 9 = 892 units are too many.
        // Keeping 88 gives 794 units with the ellipsis, and 89 would give 803.
        QTest::newRow("892 units in 100 characters")
            << QStringLiteral("x") + nineUnits.repeated(99) << QStringLiteral("x") + nineUnits.repeated(88) + ellipsis;

        // A character longer than LongestShownCharacter units shows its first units, and the text
        // ends there.
        QTest::newRow("a letter with a million marks")
            << QStringLiteral("a") + acute.repeated(1000000) << QStringLiteral("a") + acute.repeated(31) + ellipsis;
        QTest::newRow("letters with ten thousand marks each")
            << (QStringLiteral("a") + acute.repeated(10000)).repeated(100) << QStringLiteral("a") + acute.repeated(31) + ellipsis;
        // The text stops at the overlong character although just 4 of 100 characters have been
        // used; the short ones behind it are not shown.
        QTest::newRow("a long character among short ones")
            << QStringLiteral("xyz") + QStringLiteral("e") + acute.repeated(100) + QStringLiteral("x").repeated(200)
            << QStringLiteral("xyz") + QStringLiteral("e") + acute.repeated(31) + ellipsis;
        // An overlong character in the last place before the ellipsis is still shown by its first
        // 32 units.
        QTest::newRow("a long character as the 99th")
            << QStringLiteral("x").repeated(98) + QStringLiteral("e") + acute.repeated(40)
            << QStringLiteral("x").repeated(98) + QStringLiteral("e") + acute.repeated(31) + ellipsis;
        // The text has just 100 characters, but the last cannot be shown whole, so the text counts
        // as cut and the ellipsis takes that place.
        QTest::newRow("a long character as the 100th")
            << QStringLiteral("x").repeated(99) + QStringLiteral("e") + acute.repeated(40)
            << QStringLiteral("x").repeated(99) + ellipsis;
        // The 97 families take 776 units. The first 32 units of the next character and the
        // ellipsis would make 809, so that character is left out altogether and not shortened
        // further.
        QTest::newRow("a long character beyond the units shown")
            << family.repeated(97) + QStringLiteral("e") + acute.repeated(40)
            << family.repeated(97) + ellipsis;
        // These marks are surrogate pairs. The letter and 15 of them make 31 units, and the 32nd
        // would be half a pair, so the part shown ends one unit early.
        QTest::newRow("a long character of supplementary marks")
            << QStringLiteral("ab") + QStringLiteral("e") + QStringLiteral("\U0001D165").repeated(40)
            << QStringLiteral("ab") + QStringLiteral("e") + QStringLiteral("\U0001D165").repeated(15) + ellipsis;
        QTest::newRow("a short text of a long character")
            << QStringLiteral("e") + acute.repeated(40) << QStringLiteral("e") + acute.repeated(31) + ellipsis;
        // The border case: exactly 32 units is not too long, so the text goes on behind it with 98
        // letters up to the 99th character.
        QTest::newRow("a long character of 32 units shows whole")
            << QStringLiteral("e") + acute.repeated(31) + QStringLiteral("x").repeated(100)
            << QStringLiteral("e") + acute.repeated(31) + QStringLiteral("x").repeated(98) + ellipsis;

        // Counted as characters, not as UTF-16 units.
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("100 emoji") << emoji.repeated(100) << emoji.repeated(100);
        // One character too many costs two: 99 are kept, because the ellipsis needs the hundredth
        // place.
        QTest::newRow("101 emoji") << emoji.repeated(101) << emoji.repeated(99) + ellipsis;
        QTest::newRow("100 flags") << QStringLiteral("\U0001F1E8\U0001F1F3").repeated(100)
                                   << QStringLiteral("\U0001F1E8\U0001F1F3").repeated(100);
        QTest::newRow("100 letters") << QStringLiteral("x").repeated(100) << QStringLiteral("x").repeated(100);
        QTest::newRow("101 letters") << QStringLiteral("x").repeated(101) << QStringLiteral("x").repeated(99) + ellipsis;
    }
    void shownFormKeepsCharactersWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(BlockArg::shownForm(text), shown);
    }

    // Qt's grapheme finder reports boundaries inside surrogate pairs near the letters of some
    // scripts (after control characters, beside Devanagari, Bengali or Thai): a cut there would
    // leave half a pair. Each text puts its 99th character on such a pair.
    void shownFormPartsNoSurrogatePair_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString ellipsis(QChar(0x2026));
        const QString cr(QChar('\r'));
        const QString emoji = QStringLiteral("\U0001F600");
        const QString ka = QStringLiteral("\u0915");
        // A lone CR is a character of its own, so 98 of them put the emoji in place 99. The text
        // has 110 characters, enough to need the cut right behind the emoji.
        QTest::newRow("CRs, emoji, CRs, Devanagari")
            << cr.repeated(98) + emoji + cr.repeated(10) + ka << cr.repeated(98) + emoji + ellipsis;
        QTest::newRow("CRs, emoji, Devanagari")
            << cr.repeated(98) + emoji + ka.repeated(10) << cr.repeated(98) + emoji + ellipsis;
        QTest::newRow("tabs, emoji, tabs, Thai")
            << QStringLiteral("\t").repeated(98) + emoji + QStringLiteral("\t").repeated(10) + QStringLiteral("\u0E01")
            << QStringLiteral("\t").repeated(98) + emoji + ellipsis;
        QTest::newRow("line feeds, musical symbol, Bengali")
            << QStringLiteral("\n").repeated(98) + QStringLiteral("\U0001D11E\u0995").repeated(10)
            << QStringLiteral("\n").repeated(98) + QStringLiteral("\U0001D11E") + ellipsis;
        // With two characters in each turn, 49 turns make 98 and the next letter is the 99th, so
        // the cut falls just before an emoji. The row below starts with the emoji and puts the cut
        // just behind one.
        QTest::newRow("Devanagari and emoji by turns")
            << (ka + emoji).repeated(100) << (ka + emoji).repeated(49) + ka + ellipsis;
        QTest::newRow("emoji and Devanagari by turns")
            << (emoji + ka).repeated(100) << (emoji + ka).repeated(49) + emoji + ellipsis;
        QTest::newRow("DEL, emoji, Tamil")
            << QStringLiteral("\u007F").repeated(98) + emoji.repeated(5) + QStringLiteral("\u0B95")
            << QStringLiteral("\u007F").repeated(98) + emoji + ellipsis;
        QTest::newRow("zero-width spaces, mahjong tiles, Gurmukhi")
            << QStringLiteral("\u200B").repeated(98) + QStringLiteral("\U0001F004").repeated(5) + QStringLiteral("\u0A15")
            << QStringLiteral("\u200B").repeated(98) + QStringLiteral("\U0001F004") + ellipsis;
        QTest::newRow("mathematical letters, Devanagari")
            << (QStringLiteral("\U0001D400") + ka).repeated(100) << (QStringLiteral("\U0001D400") + ka).repeated(49) + QStringLiteral("\U0001D400") + ellipsis;
    }
    void shownFormPartsNoSurrogatePair()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QString result = BlockArg::shownForm(text);
        // Walks the result before comparing it, so a broken pair is reported by its position; in a
        // failed string comparison a lone surrogate would be hard to make out.
        for (int i = 0; i < result.size(); ++i) {
            const QChar c = result.at(i);
            // A high surrogate needs a low one behind it and a low one needs a high one in front.
            // The index checks make a half at either end of the text count as unpaired.
            const bool paired = c.isHighSurrogate() ? i + 1 < result.size() && result.at(i + 1).isLowSurrogate()
                                : c.isLowSurrogate() ? i > 0 && result.at(i - 1).isHighSurrogate()
                                                     : true;
            QVERIFY2(paired, qPrintable(QStringLiteral("half a pair at %1 of %2").arg(i).arg(result.size())));
        }
        QCOMPARE(result, shown);
    }

    // What a slot lays out and draws, and what its field shows when edited, is bounded in
    // characters as the user sees them and in UTF-16 units, whatever the text; the slot keeps
    // the whole text, and an edit that changes nothing keeps it.
    void laidOutTextIsBounded_data()
    {
        QTest::addColumn<QString>("text");
        const QString acute(QChar(0x301));
        QTest::newRow("a letter, a million marks") << QStringLiteral("a") + acute.repeated(1000000);
        QTest::newRow("100 letters, 10,000 marks each") << (QStringLiteral("a") + acute.repeated(10000)).repeated(100);
        QTest::newRow("a million letters") << QStringLiteral("a").repeated(1000000);
        QTest::newRow("joined emoji") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467").repeated(40000);
        QTest::newRow("line breaks, marks") << (QStringLiteral("\n") + acute.repeated(5000)).repeated(100);
    }
    void laidOutTextIsBounded()
    {
        QFETCH(QString, text);
        Block* block = blockWithArgs(QStringLiteral("%s"));
        m_canvas->pane.addChild(block);
        BlockArg* slot = block->blockArg(0, 0);
        slot->setArgValue(text, QString());
        QCOMPARE(slot->m_value, QVariant(text));
        const QString shown = slot->shownText();
        QVERIFY2(shown.size() <= BlockArg::ShownUnits, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(text.startsWith(shown.chopped(1)));

        showCanvas();
        slot->beginEdit();
        QCOMPARE(slot->m_textField->toPlainText(), shown);
        // Just the sizes are compared: selectedText() gives U+2029 where the document has a line
        // break, so the row with line breaks would differ in its characters though not in its
        // length.
        QCOMPARE(slot->m_textField->textCursor().selectedText().size(), shown.size());
        QTest::keyClick(&m_canvas->pane, Qt::Key_Return);
        // The field held the short form. Had ending the edit copied the field's text into the
        // value, the rest of the text would be lost here.
        QCOMPARE(slot->m_value, QVariant(text));
        QCOMPARE(m_canvas->stack.count(), 0);
    }

    // Editing a slot that shows a long text cut short: the field shows what the slot shows, all
    // of it selected, so that typing replaces the text; an edit that changes nothing keeps it
    // whole, and undo gives it back whole.
    void editingALongText()
    {
        Block* block = blockWithArgs(QStringLiteral("%s"));
        m_canvas->pane.addChild(block);
        BlockArg* slot = block->blockArg(0, 0);
        const QString whole = QStringLiteral("Lorem ipsum dolor sit amet ").repeated(4000);
        slot->setArgValue(whole, QString());
        const QString shown = slot->shownText();
        const int width = slot->m_shape->m_width;
        showCanvas();

        slot->beginEdit();
        QCOMPARE(slot->m_textField->toPlainText(), shown);
        QCOMPARE(slot->m_textField->textCursor().selectedText(), shown);
        // Starting an edit swaps the drawn text for a field, and the slot must not change its
        // width when that happens.
        QCOMPARE(slot->m_shape->m_width, width);
        QTest::keyClick(&m_canvas->pane, Qt::Key_Return);
        QVERIFY(!slot->m_textField->hasFocus());
        QCOMPARE(slot->m_value, QVariant(whole));
        QCOMPARE(m_canvas->stack.count(), 0);

        slot->beginEdit();
        QTest::keyClicks(&m_canvas->pane, QStringLiteral("hi"));
        QCOMPARE(slot->m_value, QVariant(QStringLiteral("hi")));
        QCOMPARE(slot->m_textField->toPlainText(), QStringLiteral("hi"));
        // The "h" replaces the whole selection in one step and the "i" adds a second, so two undos
        // are enough to come back to the full text.
        QCOMPARE(m_canvas->stack.count(), 2);
        m_canvas->stack.undo();
        m_canvas->stack.undo();
        // Undo restores the value that the slot held, not the short form that the field showed
        // when typing began.
        QCOMPARE(slot->m_value, QVariant(whole));
        QCOMPARE(slot->m_textField->toPlainText(), shown);
        QCOMPARE(slot->m_shape->m_width, width);
        m_canvas->stack.redo();
        QCOMPARE(slot->m_value, QVariant(QStringLiteral("h")));
    }

    // A text that shows whole, though it has more UTF-16 units than a slot shows characters, is
    // edited as any short one: the caret at its end, nothing selected.
    void editingATextThatShowsWhole()
    {
        Block* block = blockWithArgs(QStringLiteral("%s"));
        m_canvas->pane.addChild(block);
        BlockArg* slot = block->blockArg(0, 0);
        // Sixty emoji are 120 UTF-16 units but 60 characters. Judging by size() alone would treat
        // this text as cut short and select it, and the "!" would then replace it.
        const QString text = QStringLiteral("\U0001F600").repeated(60);
        slot->setArgValue(text, QString());
        QCOMPARE(slot->shownText(), text);
        showCanvas();

        slot->beginEdit();
        QVERIFY(!slot->m_textField->textCursor().hasSelection());
        QTest::keyClicks(&m_canvas->pane, QStringLiteral("!"));
        QCOMPARE(slot->m_value, QVariant(text + QStringLiteral("!")));
    }

    // A text that a file gives a slot is shown as it stands, even where typing is limited to
    // shorter texts: the limits check what is typed.
    void limitsCheckOnlyTypedText()
    {
        Block* block = blockFromRow(QStringLiteral("t5_display-string:"));
        m_canvas->pane.addChild(block);
        BlockArg* slot = block->blockArg(0, 0);
        QVERIFY(slot->m_limiter);
        const QString text = QStringLiteral("a text longer than nineteen letters");
        slot->setArgValue(text, QString());
        // Delivers pending events first, so that the empty list of bubbles really means that no
        // refusal was posted.
        flushEvents();
        QCOMPARE(slot->shownText(), text);
        QCOMPARE(slot->m_value, QVariant(text));
        QVERIFY(ToolTipView::m_toolTips.isEmpty());

        // Typing one more letter is refused, the text staying as it was.
        showCanvas();
        slot->beginEdit();
        QTest::keyClick(&m_canvas->pane, Qt::Key_End);
        QTest::keyClick(&m_canvas->pane, Qt::Key_X);
        QCOMPARE(slot->m_textField->toPlainText(), text);
        QCOMPARE(m_canvas->stack.count(), 0);
        flushEvents();
        QCOMPARE(bubbleText(), QStringLiteral("最多输入6个汉字或19个字母"));
        ToolTipView::hideAll();

        // Shortening it is taken, each step undone on its own; growing it again past the limit is
        // not, until it keeps the limit.
        QTest::keyClick(&m_canvas->pane, Qt::Key_Backspace);
        QCOMPARE(slot->m_value, QVariant(text.chopped(1)));
        QCOMPARE(slot->m_textField->toPlainText(), text.chopped(1));
        QCOMPARE(m_canvas->stack.count(), 1);
        // At 34 letters the text is still over the limit. Deleting was taken because it shortens
        // the text, but this key would lengthen it again and is refused.
        QTest::keyClick(&m_canvas->pane, Qt::Key_X);
        QCOMPARE(slot->m_value, QVariant(text.chopped(1)));
        for (int i = 0; i < 15; ++i)
            QTest::keyClick(&m_canvas->pane, Qt::Key_Backspace);
        // The text has 35 letters; the Backspace above and these 15 leave 19, the longest allowed.
        // One more letter is therefore refused, and after another Backspace it fits.
        QCOMPARE(slot->m_value, QVariant(text.left(19)));
        QTest::keyClick(&m_canvas->pane, Qt::Key_X);
        QCOMPARE(slot->m_value, QVariant(text.left(19)));
        QTest::keyClick(&m_canvas->pane, Qt::Key_Backspace);
        QTest::keyClick(&m_canvas->pane, Qt::Key_X);
        QCOMPARE(slot->m_value, QVariant(text.left(18) + QStringLiteral("x")));
        // Counts the accepted keys: 1 + 15 + 1 deletions and one letter. The refused ones add
        // nothing, so going back to index 0 takes exactly the accepted steps away.
        QCOMPARE(m_canvas->stack.count(), 18);
        m_canvas->stack.setIndex(0);
        QCOMPARE(slot->m_value, QVariant(text));
        QCOMPARE(slot->shownText(), text);
    }

    // The same value has an index in the colour menu, but a text slot has no menu to find it in,
    // and an unknown menu name has no items. Both give -1.
    void menuIndexOfOtherKinds()
    {
        BlockArg text(QStringLiteral("s"), kColor, true, QString(), nullptr);
        text.setArgValue(QStringLiteral("红"), QString());
        QCOMPARE(text.ArgValueMenuIndex(), -1);
        BlockArg unknownMenu(QStringLiteral("m"), kColor, false, QStringLiteral("no-such-menu"), nullptr);
        unknownMenu.setArgValue(QStringLiteral("红"), QString());
        QCOMPARE(unknownMenu.ArgValueMenuIndex(), -1);
    }

    void colorSlotPaintsItsValue()
    {
        BlockArg color(QStringLiteral("c"), kColor, false, QString(), nullptr);
        color.setArgValue(QVariant(0x12FF8800), QString());
        // The low 24 bits of the value are the colour, here 0xFF8800; the top byte 0x12 has no
        // effect on the fill.
        QCOMPARE(color.m_shape->m_color, QColor(0xFF, 0x88, 0x00));
        // The drawn brush has to follow the value as well as the plain colour does. Its middle
        // stop is the colour brought to brightness 220.
        const QGradientStops stops = color.m_shape->m_brush.gradient()->stops();
        QCOMPARE(stops.size(), 3);
        QCOMPARE(stops.at(1).second, CommonHelper::colorWithBrightness(QColor(0xFF, 0x88, 0x00), 220));
    }

    void menuSlotsCallTheMenuHandler()
    {
        Block* block = blockFromRow(QStringLiteral("t5_led:"));
        m_canvas->pane.addChild(block);
        BlockArg* color = block->blockArg(0, 0);
        Block::MenuHandlerFunction = nullptr;
        // A slot has to cope with an unset handler, since calling an empty std::function would
        // throw.
        color->invokeMenu(nullptr); // no handler: nothing

        QStringList calls;
        // The comparisons stand in front of the append, and a failed one leaves the lambda there,
        // so the list holds just the calls that came with the right block and slot.
        Block::MenuHandlerFunction = [&calls, block, color](QGraphicsSceneMouseEvent*, Block* b, BlockArg* slot,
                                                           QString menu) {
            QCOMPARE(b, block);
            QCOMPARE(slot, color);
            calls.append(menu);
        };
        color->invokeMenu(nullptr);
        BlockArg numberMenu(QStringLiteral("d"), kColor, true, QStringLiteral("direction"), nullptr);
        BlockArg text(QStringLiteral("s"), kColor, true, QString(), nullptr);
        text.invokeMenu(nullptr);
        // One entry means that the call without a handler was not made up for later and that the
        // text slot did not open a menu.
        QCOMPARE(calls, QStringList{QStringLiteral("led-color")});
    }

    void portSlotsOpenTheirRow()
    {
        // "t5_startMotor:": the port is argument 1 of each row.
        Block* block = blockFromRow(QStringLiteral("t5_startMotor:"));
        m_canvas->pane.addChild(block);
        block->addArgGroup();
        BlockArg* secondPort = block->blockArg(1, 1);
        QCOMPARE(secondPort->m_type, ArgMultiMenu);
        // This handler is static and set up outside the test. It is kept here and put back before
        // the final comparison, which would return early on failure and leave a handler that
        // refers to this test's locals.
        const BlockArg::MultiMenuHandler installed = BlockArg::MultiMenuHandlerFunction;
        BlockArg::MultiMenuHandlerFunction = nullptr;
        secondPort->invokeMenu(nullptr); // no port menu installed: nothing

        QList<int> opened;
        BlockArg::MultiMenuHandlerFunction = [&opened, block](QPointF, Block* b, int index, QString menu) {
            QCOMPARE(b, block);
            QCOMPARE(menu, QStringLiteral("motor-port-4"));
            opened.append(index);
        };
        secondPort->invokeMenu(nullptr);
        block->blockArg(1, 0)->invokeMenu(nullptr);
        BlockArg::MultiMenuHandlerFunction = installed;
        // The index passed on is the argument's position, not its row: the ports of the second and
        // of the first row both report 1.
        QCOMPARE(opened, (QList<int>{1, 1}));
    }

    void menuEditCommand()
    {
        Block* block = blockFromRow(QStringLiteral("t5_led:"));
        m_canvas->pane.addChild(block);
        BlockArg* color = block->blockArg(0, 0);
        // Sent through the pane's signal, the command lands on the canvas's undo stack. Pushing a
        // command runs its redo, so the new menu and value are in place on the next line.
        emit m_canvas->pane.addUndoCommand(new MenuEditCommand(color, color->m_menuName, color->m_value,
                                                               QStringLiteral("index-09"), QVariant(3), nullptr));
        QCOMPARE(color->m_menuName, QStringLiteral("index-09"));
        QCOMPARE(color->m_value, QVariant(3));
        // The value 3 is shown by its digits. The menu name and the value change as one step, and
        // a single undo brings both back.
        QCOMPARE(color->m_text, QStringLiteral("3"));
        m_canvas->stack.undo();
        QCOMPARE(color->m_menuName, QStringLiteral("led-color"));
        QCOMPARE(color->m_value, QVariant(QStringLiteral("红")));
    }

    // A slot in a plain scene has no pane to send undo commands to. Recording and the undo and
    // redo keys must then do nothing, and the text stays empty.
    void slotOffCanvasRecordsNothing()
    {
        QGraphicsScene scene;
        Block* block = blockWithArgs(QStringLiteral("%s"));
        scene.addItem(block);
        BlockArg* slot = block->blockArg(0, 0);
        QVERIFY(!slot->getScriptsPane());
        slot->addUndoCommand(QStringLiteral("a"), QStringLiteral("b"));
        slot->onUndo();
        slot->onRedo();
        QCOMPARE(slot->m_text, QString());
    }

    // Starting from an item such as the one under the pointer, the search climbs through the
    // parents until it meets a slot. It may start at the slot itself, and null or an unrelated
    // item gives null.
    void findBlockArgWalksUp()
    {
        BlockArg slot(QStringLiteral("d"), kColor, true, QStringLiteral("direction"), nullptr);
        QCOMPARE(findBlockArg(slot.textField()), &slot);
        QCOMPARE(findBlockArg(slot.m_shape), &slot);
        QCOMPARE(findBlockArg(&slot), &slot);
        QVERIFY(!findBlockArg(nullptr));
        QGraphicsRectItem other;
        QVERIFY(!findBlockArg(&other));
    }

private:
    // Keys reach a text field through the window's focus, so tests that type call this after
    // adding the block and before beginEdit. Waiting matters because the window system may
    // activate the window some time after show().
    void showCanvas()
    {
        m_canvas->pane.show();
        QApplication::setActiveWindow(&m_canvas->pane);
        QVERIFY(QTest::qWaitForWindowActive(&m_canvas->pane));
    }

    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QuorinTest::CanvasFixture> m_canvas;
};

// The class is declared in a source file and not in a header, so moc's code for it is included
// below, after the full declaration.
QUORIN_TEST_MAIN(TestBlockArg)
#include "tst_blockarg.moc"
