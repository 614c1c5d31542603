/*
 * Drives text fields, icon buttons, shapes and labels with synthetic key, mouse, input method and
 * context menu events, or paints them into images, and checks the resulting signals, text,
 * geometry and pixels. Tests that need keyboard focus or real event delivery build a Stage, wait
 * for ready(), and send events to the viewport or the view, from where the scene passes them to
 * the item. Rendering tests paint a scene or a bare item into a QImage and compare it with
 * expected colours or with a reference item. Items are built afresh in each test, but text layouts
 * come from the static TextLayoutCache, which outlives a single test.
 */
#include "LoggingRules.h"
#include "MessageCapture.h"
#include "TestSupport.h"

#include "scene/IconButton.h"
#include "scene/QGraphicsLabel.h"
#include "scene/QGraphicsShape.h"
#include "scene/QGraphicsTextField.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGraphicsSimpleTextItem>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QInputMethodEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>

#include <memory>

// The rows of iconButtonEmitsOncePerPressAndRelease store the button in a QVariant, which needs
// the enum to be known to the meta-type system.
Q_DECLARE_METATYPE(Qt::MouseButton)


namespace {

// A shown view over a white scene, active so that scene items can take the keyboard focus.
struct Stage
{
    // The scene is declared before the view that points to it, so it is built first and destroyed
    // last. It owns the items added to it, which is why the tests create them with new and do not
    // delete them.
    QGraphicsScene scene{0, 0, 300, 200};
    QGraphicsView view{&scene};

    // The view is a little larger than the 300 by 200 scene and has no frame, so the whole scene
    // fits without scroll bars and is centred. Scene and viewport coordinates therefore differ by
    // the margin around the scene.
    Stage()
    {
        scene.setBackgroundBrush(Qt::white);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(320, 220);
        view.show();
        view.activateWindow();
    }
    // Call this before giving an item the focus: an item gets the keyboard focus only while its
    // scene is active. The scene is asked after the wait, because it becomes active together with
    // the window. A false result means that the window did not become active in time.
    bool ready() { return QTest::qWaitForWindowActive(&view) && scene.isActive(); }
    // Gives the viewport position that QTest's mouse functions expect. Passing scene coordinates
    // directly would miss by the centring margin, about 10 pixels each way at the size set above.
    QPoint at(QPointF scenePoint) const { return view.mapFromScene(scenePoint); }
    QWidget* viewport() const { return view.viewport(); }
};

// An editable field showing "abc" with the focus, cursor at the end.
QGraphicsTextField* focusedField(Stage& stage, const QString& text = QStringLiteral("abc"))
{
    // The stage's scene owns the field, so the returned pointer is valid for as long as the stage
    // lives.
    auto* field = new QGraphicsTextField;
    stage.scene.addItem(field);
    field->setPos(40, 40);
    field->setPlainText(text);
    // The field must be editable before setFocus(), since a read-only one refuses the focus, and
    // the stage must already be ready. The text is set first, so spies that a test attaches later
    // do not count this change.
    field->setEditable(true);
    field->setFocus();
    field->beginEdit();
    return field;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. A failing QVERIFY or QCOMPARE returns from the function it stands in, so
// the checks after it are skipped for that row.
class TestGraphicsItems : public QObject
{
    Q_OBJECT
private slots:
    // Sends keys to the same field first while it is read-only and then while it is editable, so
    // that the difference in the outcome comes from setEditable() alone.
    void newFieldIsReadOnlyUntilEditable()
    {
        Stage stage;
        QVERIFY(stage.ready());
        auto* field = new QGraphicsTextField;
        stage.scene.addItem(field);
        field->setPlainText(QStringLiteral("abc"));
        QCOMPARE(field->defaultTextColor(), QColor(0, 0, 0, 255));
        QCOMPARE(field->document()->documentMargin(), 2.0);

        field->setEditable(false);
        QCOMPARE(field->textInteractionFlags(), Qt::NoTextInteraction);
        field->setFocus();
        QVERIFY(!field->hasFocus());
        // The key goes to the viewport as real typing would. With no focused item in the scene it
        // must leave the text alone.
        QTest::keyClick(stage.viewport(), Qt::Key_X);
        QCOMPARE(field->toPlainText(), QStringLiteral("abc"));

        QSignalSpy changed(field, &QGraphicsTextField::textChanged);
        field->setEditable(true);
        field->setFocus();
        QVERIFY(field->hasFocus());
        field->beginEdit();
        QTest::keyClicks(stage.viewport(), QStringLiteral("de"));
        QCOMPARE(field->toPlainText(), QStringLiteral("abcde"));
        // One signal per typed character: "d" and "e" make 2. The signal carries the field itself,
        // so one slot can serve several fields.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).value<QGraphicsTextField*>(), field);
        // Two characters have just been typed, so a document that kept its own history would have
        // something to undo here. The field emits undo and redo signals instead, as undoRedoKeys
        // checks.
        QVERIFY(!field->document()->isUndoAvailable());

        // Setting the text from code also emits textChanged, which raises the count from 2 to 3.
        // An owner that reacts to the signal by setting the text has to allow for that.
        field->setPlainText(QStringLiteral("set by the owner"));
        QCOMPARE(changed.count(), 3);
    }

    // The main Return key and the keypad's Enter have different key codes, so each needs its own
    // row.
    void returnEndsEditOnce_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("Enter") << Qt::Key_Enter;
    }
    void returnEndsEditOnce()
    {
        QFETCH(Qt::Key, key);
        Stage stage;
        QVERIFY(stage.ready());
        QGraphicsTextField* field = focusedField(stage);
        QVERIFY(field->hasFocus());
        QSignalSpy completed(field, &QGraphicsTextField::editCompleted);

        QTest::keyClick(stage.viewport(), key);
        QVERIFY(!field->hasFocus());
        // Return takes the focus away, and losing the focus is by itself a reason to emit
        // editCompleted, as focusLossClearsSelectionFirst shows. The exact count makes sure that
        // the two do not add up to a second signal.
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.at(0).at(0).value<QGraphicsTextField*>(), field);
        // The key ends the edit without putting a line break into the text.
        QCOMPARE(field->toPlainText(), QStringLiteral("abc"));

        // Further keys no longer reach the field.
        QTest::keyClick(stage.viewport(), key);
        QTest::keyClick(stage.viewport(), Qt::Key_X);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(field->toPlainText(), QStringLiteral("abc"));
    }

    // Each row gives the expected number of undo and redo signals and the text afterwards. The
    // text "abc" means that the key was consumed as a shortcut and no letter was inserted.
    void undoRedoKeys_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("undos");
        QTest::addColumn<int>("redos");
        QTest::addColumn<QString>("text");
        QTest::newRow("Ctrl+Z") << Qt::Key_Z << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << 0 << "abc";
        // The usual redo key of GNOME, KDE and macOS.
        QTest::newRow("Ctrl+Shift+Z")
            << Qt::Key_Z << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << 0 << 1 << "abc";
        QTest::newRow("Ctrl+Y") << Qt::Key_Y << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 1 << "abc";
        // Without Ctrl the same keys are ordinary letters: "z" is appended to "abc" and neither
        // signal is emitted.
        QTest::newRow("Z") << Qt::Key_Z << Qt::KeyboardModifiers() << 0 << 0 << "abcz";
        QTest::newRow("Y") << Qt::Key_Y << Qt::KeyboardModifiers() << 0 << 0 << "abcy";
    }
    void undoRedoKeys()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, undos);
        QFETCH(int, redos);
        QFETCH(QString, text);
        Stage stage;
        QVERIFY(stage.ready());
        QGraphicsTextField* field = focusedField(stage);
        QSignalSpy undo(field, &QGraphicsTextField::undo);
        QSignalSpy redo(field, &QGraphicsTextField::redo);
        QSignalSpy changed(field, &QGraphicsTextField::textChanged);

        QTest::keyClick(stage.viewport(), key, modifiers);
        QCOMPARE(undo.count(), undos);
        QCOMPARE(redo.count(), redos);
        QCOMPARE(field->toPlainText(), text);
        // textChanged must stay silent exactly when the text is still "abc": a shortcut reports
        // undo or redo but is not itself a change of the text.
        QCOMPARE(changed.isEmpty(), text == QLatin1String("abc"));
        QVERIFY(field->hasFocus());
    }

    // Shift is held in some rows to show that it does not extend a selection here, unlike in an
    // ordinary editor. The log column holds the whole debug message expected from the key press,
    // including whether the cursor could move.
    void arrowsLeaveNoSelection_data()
    {
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<int>("start");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("log");
        const Qt::KeyboardModifiers none;
        const Qt::KeyboardModifiers shift(Qt::ShiftModifier);
        // In "hello" with the cursor at 3, Left moves it to 2 and the message ends in true.
        QTest::newRow("left") << false << 3 << Qt::Key_Left << none << 2 << "movePosition :Left true";
        QTest::newRow("shift+left") << false << 3 << Qt::Key_Left << shift << 2 << "movePosition :Left true";
        QTest::newRow("right") << false << 1 << Qt::Key_Right << none << 2 << "movePosition :Right true";
        QTest::newRow("shift+right") << false << 1 << Qt::Key_Right << shift << 2 << "movePosition :Right true";
        // At position 0 there is nothing further left, so the cursor stays and the message ends in
        // false. The next row does the same at position 5, the end of "hello".
        QTest::newRow("left at start") << false << 0 << Qt::Key_Left << none << 0 << "movePosition :Left false";
        QTest::newRow("right at end") << false << 5 << Qt::Key_Right << shift << 5 << "movePosition :Right false";
        // Over a selection the cursor lands on the selection's edge on that side.
        QTest::newRow("left over selection") << true << 0 << Qt::Key_Left << none << 0 << "movePosition :Left true";
        // The selection covers 0 to 5, so Right ends at 5. The message then ends in false, whereas
        // Left over the same selection ends at 0 with true.
        QTest::newRow("right over selection")
            << true << 0 << Qt::Key_Right << shift << 5 << "movePosition :Right false";
    }
    void arrowsLeaveNoSelection()
    {
        QFETCH(bool, selectAll);
        QFETCH(int, start);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, position);
        QFETCH(QString, log);
        Stage stage;
        QVERIFY(stage.ready());
        QGraphicsTextField* field = focusedField(stage, QStringLiteral("hello"));
        // The cursor is placed before the optional selection, because setting a position
        // afterwards would drop the selection again.
        field->setCursorPosition(start);
        if (selectAll)
            field->selectAllText();
        QCOMPARE(field->textCursor().hasSelection(), selectAll);

        // The capture and the logging rule are set up after the cursor has been placed, so that
        // messages from the preparation are not taken for those of the key press.
        MessageCapture messages;
        LoggingRules rules(QStringLiteral("quorin.scene.debug=true"));
        QTest::keyClick(stage.viewport(), key, modifiers);
        QVERIFY(!field->textCursor().hasSelection());
        QCOMPARE(field->getCursorPosition(), position);
        // The list must contain the expected message as a complete entry, not as part of a longer
        // one. On failure all captured messages are printed, joined by bars.
        QVERIFY2(messages.messages().contains(log), qPrintable(messages.messages().join('|')));
        QCOMPARE(field->toPlainText(), QStringLiteral("hello"));
    }

    void inputMethodShowsOnlyCommittedText()
    {
        Stage stage;
        QVERIFY(stage.ready());
        QGraphicsTextField* field = focusedField(stage);
        QSignalSpy changed(field, &QGraphicsTextField::textChanged);

        // The first argument is the preedit text, which the user is still composing. It must not
        // enter the field's text or emit textChanged.
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        // Input method events are sent to the view, not its viewport: QGraphicsView handles them
        // itself and forwards them to the scene, which passes them to the focused item.
        QApplication::sendEvent(&stage.view, &composing);
        QCOMPARE(field->toPlainText(), QStringLiteral("abc"));
        QCOMPARE(changed.count(), 0);

        // A default event has no preedit text, so this one ends the composition and inserts its
        // commit string at the cursor.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("你"));
        QApplication::sendEvent(&stage.view, &commit);
        QCOMPARE(field->toPlainText(), QStringLiteral("abc你"));

        // The finished syllable arrives together with the start of the next one: it is kept.
        QInputMethodEvent commitAndCompose(QStringLiteral("ㄴ"), {});
        commitAndCompose.setCommitString(QStringLiteral("가"));
        QApplication::sendEvent(&stage.view, &commitAndCompose);
        QCOMPARE(field->toPlainText(), QStringLiteral("abc你가"));
        // The text holds five characters, "abc" and the two committed ones, and the cursor stands
        // after the last. The syllable still being composed is not counted.
        QCOMPARE(field->getCursorPosition(), 5);
    }

    void focusLossClearsSelectionFirst()
    {
        Stage stage;
        QVERIFY(stage.ready());
        QGraphicsTextField* field = focusedField(stage);
        field->selectAllText();
        QVERIFY(field->textCursor().hasSelection());
        // It starts as true so that the later check fails if the slot does not run.
        bool selectionAtSignal = true;
        int completed = 0;
        // The sender lives in the same thread as this object, so the lambda runs during the
        // emission and sees the selection as it is at that moment. Reading it after the click
        // would not show which came first, the clearing or the signal.
        connect(field, &QGraphicsTextField::editCompleted, this, [&](QGraphicsTextField* sender) {
            selectionAtSignal = sender->textCursor().hasSelection();
            ++completed;
        });

        // A click on an empty part of the scene takes the focus away.
        QTest::mouseClick(stage.viewport(), Qt::LeftButton, {}, stage.at(QPointF(250, 180)));
        QVERIFY(!field->hasFocus());
        QCOMPARE(completed, 1);
        QVERIFY(!selectionAtSignal);
        QCOMPARE(field->toPlainText(), QStringLiteral("abc"));
    }

    void contextMenuRequestIsSwallowed()
    {
        Stage stage;
        QVERIFY(stage.ready());
        QGraphicsTextField* field = focusedField(stage);
        // The centre goes from item to scene to viewport coordinates, so the request lands on the
        // field wherever it stands.
        const QPoint inside = stage.at(field->mapToScene(field->boundingRect().center()));
        QContextMenuEvent request(QContextMenuEvent::Mouse, inside, stage.viewport()->mapToGlobal(inside));
        QApplication::sendEvent(stage.viewport(), &request);
        // QGraphicsTextItem would open its own edit menu for such a request. The field has to
        // accept the event, so that it goes no further, and still leave no popup open.
        QVERIFY(request.isAccepted());
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(field->toPlainText(), QStringLiteral("abc"));
    }

    // QGraphicsTextItem outlines its bounding rectangle with a dashed line while it has the focus.
    // Such a line would show up as non-white pixels along the edges examined here.
    void focusedFieldDrawsNoFocusFrame()
    {
        Stage stage;
        QVERIFY(stage.ready());
        QGraphicsTextField* field = focusedField(stage, QStringLiteral("  wide  "));
        QVERIFY(field->hasFocus());
        const QImage shot = stage.viewport()->grab().toImage();
        // Mapping a scene rectangle gives a polygon, whose bounding rectangle holds the field's
        // edges in the pixel coordinates of the grabbed image.
        const QRect frame = stage.view.mapFromScene(field->sceneBoundingRect()).boundingRect();
        // The text and the cursor stay inside the 2-pixel document margin: the outer ring is bare.
        for (int x = frame.left(); x <= frame.right(); ++x) {
            QCOMPARE(QColor(shot.pixel(x, frame.top())), QColor(Qt::white));
            QCOMPARE(QColor(shot.pixel(x, frame.bottom())), QColor(Qt::white));
        }
        for (int y = frame.top(); y <= frame.bottom(); ++y)
            QCOMPARE(QColor(shot.pixel(frame.left(), y)), QColor(Qt::white));
    }

    // A field creates its QTextDocument late and measures and paints simple text without one. The
    // rows pair nine texts with two or three fonts and say in oneLine whether the field can do
    // without the document for that text.
    void unusedFieldMeasuresAndDrawsAsItsDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<bool>("oneLine"); // shown without a document
        QFont blockFont = QApplication::font();
        blockFont.setPixelSize(14);
        QList<QPair<QString, QFont>> fonts{{"application font", QApplication::font()}, {"14 px", blockFont}};
        // The document counts a font's leading into the line height.
        for (const QString& family : QFontDatabase().families()) {
            QFont leading(family);
            leading.setPixelSize(14);
            if (QFontMetricsF(leading).leading() > 0) {
                fonts.append({"with leading", leading});
                break;
            }
        }
        for (const auto& font : fonts) {
            auto row = [&](const char* name, const QString& text, bool oneLine) {
                QTest::addRow("%s, %s", name, qPrintable(font.first)) << text << font.second << oneLine;
            };
            row("empty", QString(), true);
            row("digits", QStringLiteral("-1234567890.5"), true);
            row("long text", QStringLiteral("when the green flag is clicked, repeat ten times and wait one second"), true);
            row("Chinese", QStringLiteral("当绿旗被点击时重复执行"), true);
            row("spaces", QStringLiteral("  two  words  "), true);
            row("tab", QStringLiteral("a\tb"), true);
            // A line break, a no-break space and right-to-left text are left to the document, so
            // for these rows it exists even though nobody has edited the field.
            row("line break", QStringLiteral("one\ntwo"), false);
            row("no-break space", QStringLiteral("a\u00a0b"), false);
            row("right to left", QStringLiteral("שלום"), false);
        }
    }
    void unusedFieldMeasuresAndDrawsAsItsDocument()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        QFETCH(bool, oneLine);
        // Both fields get the same font, colour and text, but beginEdit() is called on one alone,
        // which gives it a document. That one is the reference for size, shape and pixels.
        QGraphicsTextField unused;
        QGraphicsTextField edited;
        for (QGraphicsTextField* field : {&unused, &edited}) {
            field->setFont(font);
            field->setTextColor(QColor(67, 67, 67));
            field->setPlainText(text);
        }
        edited.beginEdit();

        // The rectangle is asked for before looking at the base class, so the next check shows
        // whether measuring alone has created a document. The qualified call bypasses the field's
        // own override.
        const QRectF rect = unused.boundingRect();
        // The text item itself has no rectangle until its document exists.
        QCOMPARE(unused.QGraphicsTextItem::boundingRect().isNull(), oneLine);
        QCOMPARE(rect, edited.boundingRect());
        QCOMPARE(unused.shape(), edited.shape());
        QCOMPARE(unused.toPlainText(), edited.toPlainText());
        // The 2-pixel margin on both sides makes a width of at least 4 even for an empty text. The
        // height must exceed 4, because an empty field still has the height of a line.
        QVERIFY(rect.width() >= 4 && rect.height() > 4);

        // Paints the field without a scene. The image is 4 pixels larger than the rectangle each
        // way, so paint that spills over the right or bottom edge takes part in the comparison
        // too.
        auto draw = [&](QGraphicsTextField& field) {
            QImage image(rect.size().toSize() + QSize(4, 4), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionGraphicsItem option;
            // Outside a scene nobody fills in the exposed area, so it is set to the whole item.
            option.exposedRect = rect;
            field.paint(&painter, &option, nullptr);
            return image;
        };
        const QImage shown = draw(unused);
        QCOMPARE(shown, draw(edited));
        QImage blank(shown.size(), shown.format());
        blank.fill(Qt::white);
        // Two blank images would also be equal, so this makes sure that visible text was drawn,
        // and that the empty text drew nothing.
        QCOMPARE(shown != blank, !text.trimmed().isEmpty());
    }

    // Follows one field from display without a document to typing. Measuring, painting and a press
    // on it while read-only must not create the document, and creating it must keep the text and
    // settings given before.
    void editingAnUnusedField()
    {
        Stage stage;
        QVERIFY(stage.ready());
        auto* field = new QGraphicsTextField;
        stage.scene.addItem(field);
        field->setPos(40, 40);
        field->setTextColor(Qt::blue);
        int documentsMade = 0;
        field->whenDocumentMade([&documentsMade] { ++documentsMade; });
        QSignalSpy changed(field, &QGraphicsTextField::textChanged);
        field->setPlainText(QStringLiteral("a"));
        const qreal narrow = field->boundingRect().width();
        field->setPlainText(QStringLiteral("abc"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(field->boundingRect().width() > narrow);
        // Without a document there is no text cursor to ask, and the position reads as 0.
        QCOMPARE(field->getCursorPosition(), 0);
        QVERIFY(field->QGraphicsTextItem::boundingRect().isNull());

        // The text shows before any edit.
        const QRect area = stage.view.mapFromScene(field->sceneBoundingRect()).boundingRect();
        const QImage shot = stage.viewport()->grab(area).toImage();
        bool blue = false;
        for (int y = 0; y < shot.height() && !blue; ++y)
            for (int x = 0; x < shot.width() && !blue; ++x)
                blue = QColor(shot.pixel(x, y)).blue() > QColor(shot.pixel(x, y)).red() + 60;
        QVERIFY(blue);

        // Read-only, it leaves a press to what lies below it.
        const QPoint inside = stage.at(field->mapToScene(field->boundingRect().center()));
        QTest::mousePress(stage.viewport(), Qt::LeftButton, {}, inside);
        // The scene makes the item that accepts a press its mouse grabber. Having none shows that
        // the field did not accept it.
        QVERIFY(!stage.scene.mouseGrabberItem());
        QVERIFY(!field->hasFocus());
        QTest::mouseRelease(stage.viewport(), Qt::LeftButton, {}, inside);
        QCOMPARE(documentsMade, 0);

        field->setEditable(true);
        QTest::mouseClick(stage.viewport(), Qt::LeftButton, {}, inside);
        QVERIFY(field->hasFocus());
        QCOMPARE(documentsMade, 1);
        // A callback registered before the document exists waits for it, while one registered
        // afterwards runs at once. The first has added 1 and this one adds 10, which gives 11.
        field->whenDocumentMade([&documentsMade] { documentsMade += 10; });
        QCOMPARE(documentsMade, 11);
        QCOMPARE(field->document()->toPlainText(), QStringLiteral("abc"));
        QCOMPARE(field->document()->documentMargin(), 2.0);
        QVERIFY(!field->document()->isUndoRedoEnabled());
        QCOMPARE(field->defaultTextColor(), QColor(Qt::blue));
        QCOMPARE(field->textInteractionFlags(), Qt::TextInteractionFlags(Qt::TextEditable));
        // Creating the document and filling it with "abc" is not a change of the text, so the
        // count stays at the 2 from the two setPlainText() calls.
        QCOMPARE(changed.count(), 2);

        // The click landed in the middle of the text, yet the next key has to append: beginEdit()
        // leaves the cursor at the end, so "d" gives "abcd".
        field->beginEdit();
        QTest::keyClick(stage.viewport(), Qt::Key_D);
        QCOMPARE(field->toPlainText(), QStringLiteral("abcd"));
        QCOMPARE(changed.count(), 3);
        QTest::keyClick(stage.viewport(), Qt::Key_Return);
        QVERIFY(!field->hasFocus());
    }

    // The button stands at (50, 50) and is 14 units wide and high, so it reaches to 64. A release
    // at (57, 57) is on it, while the other two points lie well outside.
    void iconButtonEmitsOncePerPressAndRelease_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPointF>("release");
        QTest::newRow("left, on the button") << Qt::LeftButton << QPointF(57, 57);
        QTest::newRow("left, far outside") << Qt::LeftButton << QPointF(250, 150);
        QTest::newRow("right, outside") << Qt::RightButton << QPointF(20, 180);
    }
    void iconButtonEmitsOncePerPressAndRelease()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPointF, release);
        Stage stage;
        QVERIFY(stage.ready());
        auto* plus = new IconButton(nullptr, true);
        stage.scene.addItem(plus);
        plus->setPos(50, 50);
        QSignalSpy clicked(plus, &IconButton::buttonClicked);

        // The signal comes with the release, wherever that happens, because the pressed item keeps
        // receiving the mouse. In round 1 the count is 0 after the press and 1 after the release,
        // in round 2 it is 1 and then 2.
        for (int round = 1; round <= 2; ++round) {
            QTest::mousePress(stage.viewport(), button, {}, stage.at(QPointF(56, 56)));
            QCOMPARE(clicked.count(), round - 1);
            QTest::mouseRelease(stage.viewport(), button, {}, stage.at(release));
            QCOMPARE(clicked.count(), round);
            QCOMPARE(clicked.last().at(0).value<IconButton*>(), plus);
        }

        // A press that began elsewhere does not click the button it is released over.
        QTest::mousePress(stage.viewport(), button, {}, stage.at(QPointF(250, 150)));
        QTest::mouseRelease(stage.viewport(), button, {}, stage.at(QPointF(56, 56)));
        QCOMPARE(clicked.count(), 2);
    }

    void plusAndMinusSigns_data()
    {
        QTest::addColumn<bool>("plus");
        QTest::newRow("plus") << true;
        QTest::newRow("minus") << false;
    }
    void plusAndMinusSigns()
    {
        QFETCH(bool, plus);
        QGraphicsScene scene(0, 0, 14, 14);
        scene.setBackgroundBrush(QColor(40, 80, 160));
        auto* button = new IconButton(nullptr, plus);
        scene.addItem(button);
        QCOMPARE(button->boundingRect(), QRectF(0, 0, 14, 14));

        // Image, scene and button are all 14 by 14, so one scene unit is one pixel. The image
        // needs no fill, since the scene's opaque background brush covers it.
        QImage image(14, 14, QImage::Format_ARGB32);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 14, 14), QRectF(0, 0, 14, 14));
        // The painter is ended before the pixels are read, so that all drawing has reached the
        // image.
        painter.end();
        auto isWhite = [&](int x, int y) { return QColor(image.pixel(x, y)).lightness() > 230; };
        // Both signs have the horizontal bar through y = 7. The points above and below the centre
        // are white for the plus alone, and the diagonal points for neither.
        QVERIFY(isWhite(3, 7) && isWhite(7, 7) && isWhite(11, 7));
        QCOMPARE(isWhite(7, 3), plus);
        QCOMPARE(isWhite(7, 11), plus);
        QVERIFY(!isWhite(3, 3) && !isWhite(11, 11));
        // The corners lie outside the rounded square and keep the background.
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(40, 80, 160));
        // Inside it the near-transparent dark fill darkens the background slightly.
        const QColor inner(image.pixel(3, 3));
        // A completely transparent fill would leave the blue at 160, and a strong dark one would
        // push it below 140.
        QVERIFY(inner.blue() < 160 && inner.blue() > 140);
    }

    // setColor() stores the colour in m_color and in the brush but leaves the brush style at
    // NoBrush, so the shape is drawn as an outline until the style is changed.
    void shapeColorDoesNotFill()
    {
        QGraphicsScene scene(0, 0, 20, 20);
        scene.setBackgroundBrush(Qt::white);
        auto* shape = new QGraphicsShape;
        shape->addRect(2, 2, 16, 16);
        shape->setColor(Qt::red);
        QCOMPARE(shape->m_color, QColor(Qt::red));
        QCOMPARE(shape->m_brush.color(), QColor(Qt::red));
        QCOMPARE(shape->m_brush.style(), Qt::NoBrush);
        scene.addItem(shape);

        QImage image(20, 20, QImage::Format_ARGB32);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 20, 20), QRectF(0, 0, 20, 20));
        painter.end();
        QCOMPARE(QColor(image.pixel(10, 10)), QColor(Qt::white));
        // The rectangle starts at y = 2, so this pixel lies on its top edge and shows the outline.
        QVERIFY(QColor(image.pixel(10, 2)).lightness() < 128);

        // Changing the style is enough: the brush already holds the red from setColor(), and the
        // centre turns from white to red.
        shape->m_brush.setStyle(Qt::SolidPattern);
        image.fill(Qt::white);
        painter.begin(&image);
        scene.render(&painter, QRectF(0, 0, 20, 20), QRectF(0, 0, 20, 20));
        painter.end();
        QCOMPARE(QColor(image.pixel(10, 10)), QColor(Qt::red));
    }

    void labelTextColorIsAFillWithoutOutline()
    {
        QGraphicsLabel label;
        label.setText(QStringLiteral("label"));
        // The half-transparent white checks that the alpha value reaches the brush unchanged.
        label.setTextColor(QColor(255, 255, 255, 127));
        QCOMPARE(label.pen().style(), Qt::NoPen);
        QCOMPARE(label.brush().style(), Qt::SolidPattern);
        QCOMPARE(label.brush().color(), QColor(255, 255, 255, 127));
    }

    // Qt's QGraphicsSimpleTextItem is the reference: with the same font, text, pen and brush, the
    // label must have the same bounding rectangle, shape and pixels.
    void labelMeasuresAndDrawsAsASimpleTextItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<bool>("outlined");
        QFont blockFont = QApplication::font();
        blockFont.setPixelSize(14);
        for (const QFont& font : {QApplication::font(), blockFont}) {
            // The size in the row name comes from QFontInfo, because a font set in points reports
            // -1 as its own pixel size.
            const QString size = QString::number(QFontInfo(font).pixelSize());
            auto row = [&](const char* name, const QString& text, bool outlined = false) {
                QTest::addRow("%s, %s px", name, qPrintable(size)) << text << font << outlined;
            };
            row("empty", QString());
            row("word", QStringLiteral("repeat"));
            row("Chinese", QStringLiteral("当绿旗被点击"));
            row("spaces", QStringLiteral(" two  words "));
            row("two lines", QStringLiteral("first line\nsecond"));
            row("outlined", QStringLiteral("outline"), true);
        }
    }
    void labelMeasuresAndDrawsAsASimpleTextItem()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        QFETCH(bool, outlined);
        QGraphicsLabel label;
        QGraphicsSimpleTextItem simple;
        label.setFont(font);
        label.setText(text);
        simple.setFont(font);
        simple.setText(text);
        label.setTextColor(QColor(20, 90, 200));
        // setTextColor() gives the label a solid brush and no pen, so the plain item gets both by
        // hand to match.
        simple.setPen(Qt::NoPen);
        simple.setBrush(QColor(20, 90, 200));
        // The outline is set after the text colour, which stands for a fill without one.
        if (outlined) {
            label.setPen(QPen(Qt::red, 1));
            simple.setPen(QPen(Qt::red, 1));
        }
        QCOMPARE(label.text(), text);
        QCOMPARE(label.font(), font);
        QCOMPARE(label.boundingRect(), simple.boundingRect());
        QCOMPARE(label.shape(), simple.shape());
        QCOMPARE(label.contains(QPointF(2, 2)), simple.contains(QPointF(2, 2)));

        // Taking the base class lets the same code paint the label and the reference. The exposed
        // area covers the whole image, so neither is cut off at its own rectangle.
        auto draw = [&](QGraphicsItem& item) {
            QImage image(QSize(220, 60), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionGraphicsItem option;
            option.exposedRect = image.rect();
            item.paint(&painter, &option, nullptr);
            return image;
        };
        const QImage shown = draw(label);
        QCOMPARE(shown, draw(simple));
        QImage blank(shown.size(), shown.format());
        blank.fill(Qt::white);
        // Here too, equal images prove something only if text was drawn. Only the empty text may
        // leave the image blank.
        QCOMPARE(shown != blank, !text.isEmpty());
    }

    // Items showing a text in a font share its layout; layouts no item holds any more are dropped
    // as new ones are made, so that typing never-ending new texts does not grow the cache for good.
    void textLayoutsAreSharedAndDropped()
    {
        QGraphicsLabel first;
        QGraphicsLabel second;
        QGraphicsTextField field;
        for (QGraphicsLabel* label : {&first, &second}) {
            label->setFont(QApplication::font());
            label->setText(QStringLiteral("shared words"));
        }
        field.setFont(QApplication::font());
        field.setPlainText(QStringLiteral("shared words"));
        // Asking the cache for the same text, font and mode returns the layout that the labels
        // already hold. The field has the same text and font but is not among the 4 holders, as
        // its layout is a SingleLine one.
        const TextLayoutCache::Handle shared =
            TextLayoutCache::layout(QStringLiteral("shared words"), QApplication::font(), TextLayoutCache::Lines);
        QCOMPARE(shared.use_count(), 4); // the cache, the two labels and this handle
        // The field's height is that of its single-line layout plus the document margin above and
        // below.
        QCOMPARE(field.boundingRect().height(),
                 TextLayoutCache::layout(QStringLiteral("shared words"), QApplication::font(), TextLayoutCache::SingleLine)
                         ->rect.height()
                     + 2 * QGraphicsTextField::DocumentMargin);

        // Each setText() lets go of the previous layout, so of the 5000 texts one is still in use
        // at the end. A cache that kept them all would hold at least 5000, and the limit of 2000
        // leaves room for dropping them in batches.
        QGraphicsLabel typing;
        for (int i = 0; i < 5000; ++i)
            typing.setText(QString::number(i));
        QVERIFY2(TextLayoutCache::size() < 2000, qPrintable(QString::number(TextLayoutCache::size())));
        // The layout that the first label holds must survive the dropping around it.
        QCOMPARE(first.text(), QStringLiteral("shared words"));
        QCOMPARE(typing.text(), QStringLiteral("4999"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the code that moc generates for it is
// included below, after the full definition.
QUORIN_TEST_MAIN(TestGraphicsItems)
#include "tst_graphicsitems.moc"
