#include "LastingMessages.h"
#include "OffscreenWindowWarnings.h"
#include "PanelShapeCheck.h"
#include "TestSupport.h"
#include "ToastTextChecks.h"

#include "widgets/MessageDialog.h"
#include "widgets/TextLines.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextLayout>

#include <algorithm>

namespace {

QRect childRect(const QWidget* toast, const char* name)
{
    const auto* label = toast->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->geometry() : QRect();
}

QRect onScreen(const QWidget* toast, const char* name)
{
    const auto* label = toast->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? QRect(label->mapToGlobal(QPoint(0, 0)), label->size()) : QRect();
}

void pressAt(QWidget* widget, const QPoint& pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The box centred over a window's area, halves truncated.
QRect boxOver(const QRect& window)
{
    return QRect(window.x() + window.width() / 2 - 180, window.y() + window.height() / 2 - 40, 360, 80);
}

// The lines of a text wrapped at words in the width, as a word-wrapped label lays them out.
QStringList linesOf(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// An English text that takes at least that many lines in a word-wrapped label of the width.
QString textOfLines(int lines, int width)
{
    const QFontMetrics metrics(QApplication::font());
    QString text;
    for (int i = 0; metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height()
                    < lines * metrics.lineSpacing();
         ++i)
        text += QStringLiteral("word%1 ").arg(i);
    return text.trimmed();
}

void deleteDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestMessageDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QuorinTest::dropOffscreenWindowWarnings(); }

    void boxIsCentredOnParent_data()
    {
        QTest::addColumn<QSize>("parentSize");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QRect>("text");
        QTest::newRow("1200x800") << QSize(1200, 800) << QRect(420, 360, 360, 80) << QRect(440, 360, 320, 80);
        QTest::newRow("odd 1201x801 truncates") << QSize(1201, 801) << QRect(420, 360, 360, 80) << QRect(440, 360, 320, 80);
        QTest::newRow("800x600") << QSize(800, 600) << QRect(220, 260, 360, 80) << QRect(240, 260, 320, 80);
    }
    void boxIsCentredOnParent()
    {
        QFETCH(QSize, parentSize);
        QFETCH(QRect, box);
        QFETCH(QRect, text);
        QWidget parent;
        parent.resize(parentSize);
        auto* toast = new MessageDialog(3, &parent);
        toast->setMymessage(QPixmap(), QStringLiteral("hello"));
        QCOMPARE(onScreen(toast, "MessageDialog-box"), box);
        QCOMPARE(onScreen(toast, "MessageDialog-text"), text);
        QVERIFY(toast->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(toast->windowFlags() & Qt::FramelessWindowHint);
    }

    void informationAndWarningLookAlike_data()
    {
        QTest::addColumn<bool>("warning");
        QTest::newRow("information") << false;
        QTest::newRow("warning") << true;
    }
    void informationAndWarningLookAlike()
    {
        QFETCH(bool, warning);
        QWidget parent;
        parent.resize(1200, 800);
        const QString message = QStringLiteral("一段很长的提示文字，一段很长的提示文字，一段很长的提示文字，一段很长的提示文字");
        if (warning)
            MessageDialog::warning(message, &parent);
        else
            MessageDialog::information(message, &parent);
        auto* toast = parent.findChild<MessageDialog*>();
        QVERIFY(toast);
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->text(), message);
        const auto* icon = toast->findChild<QLabel*>(QStringLiteral("MessageDialog-icon"));
        QVERIFY(icon && !icon->isVisible());
        const auto* text = toast->findChild<QLabel*>(QStringLiteral("MessageDialog-text"));
        QVERIFY(text->wordWrap());
        QCOMPARE(text->alignment(), Qt::AlignCenter);
    }

    void fadesOutAndDeletesItself()
    {
        QWidget parent;
        parent.resize(1200, 800);
        MessageDialog::information(QStringLiteral("first"), &parent);
        QPointer<MessageDialog> first = parent.findChild<MessageDialog*>();
        QVERIFY(first);

        auto* fade = first->findChild<QPropertyAnimation*>();
        QVERIFY(fade);
        QCOMPARE(fade->propertyName(), QByteArray("windowOpacity"));
        QCOMPARE(fade->duration(), MessageDialog::FadeMs);
        QCOMPARE(fade->keyValueAt(0.0).toDouble(), 1.0);
        QCOMPARE(fade->keyValueAt(0.5).toDouble(), 0.7);
        QCOMPARE(fade->keyValueAt(1.0).toDouble(), 0.0);

        // A second toast started half a second into the first one's fade neither waits for nor
        // removes the first; each ends on its own fade, the first first. The fade is moved on by
        // hand and the deletions are waited for as events: a loaded machine may run both fades
        // out in one step.
        fade->setCurrentTime(500);
        QVERIFY(first);
        MessageDialog::information(QStringLiteral("second"), &parent);
        QPointer<MessageDialog> second;
        for (MessageDialog* toast : parent.findChildren<MessageDialog*>()) {
            if (toast->text() == QLatin1String("second"))
                second = toast;
        }
        QVERIFY(second);
        QVERIFY(first->isVisible() && second->isVisible());
        QStringList gone;
        bool secondLeftAfterFirst = false;
        connect(first, &QObject::destroyed, this, [&] {
            gone.append(QStringLiteral("first"));
            secondLeftAfterFirst = !second.isNull();
        });
        connect(second, &QObject::destroyed, this, [&] { gone.append(QStringLiteral("second")); });

        QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 2, 60000);
        QCOMPARE(gone, (QStringList{"first", "second"}));
        QVERIFY(secondLeftAfterFirst);
    }

    // Messages that come together (the link's "connected" and the firmware warning, say) are both
    // seen for their whole time: the second box takes the place below the first, never over it.
    // One over the window and one over a widget inside it meet in the same middle.
    void messagesShownTogetherStackWithoutCovering()
    {
        QWidget window;
        window.setGeometry(0, 0, 800, 600);
        auto* inner = new QWidget(&window);
        inner->setGeometry(0, 0, 800, 600);
        window.show();
        MessageDialog::information(QStringLiteral("连接成功"), inner);
        MessageDialog::information(QStringLiteral("firmware too old"), &window);
        QPointer<MessageDialog> first = inner->findChild<MessageDialog*>();
        QPointer<MessageDialog> second = window.findChild<MessageDialog*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(first && second);
        QVERIFY(first->isVisible() && second->isVisible());
        QVERIFY(!first->boxOnScreen().intersects(second->boxOnScreen()));
        QCOMPARE(second->boxOnScreen().top(), first->boxOnScreen().bottom() + 1 + MessageDialog::StackGap);
        // Each text stays on its own box, and a cut-down window shows that box.
        for (MessageDialog* toast : {first.data(), second.data()}) {
            const QRect box = childRect(toast, "MessageDialog-box");
            QVERIFY(box.contains(childRect(toast, "MessageDialog-text")));
            toast->shapeForDesktop(false);
            QVERIFY(toast->mask().contains(box.center()));
        }

        // Both run their whole fade from the moment they showed; neither ends the other.
        for (MessageDialog* toast : {first.data(), second.data()}) {
            auto* fade = toast->findChild<QPropertyAnimation*>();
            QVERIFY(fade);
            QCOMPARE(fade->state(), QAbstractAnimation::Running);
            QCOMPARE(fade->duration(), MessageDialog::FadeMs);
            QVERIFY(fade->currentTime() < MessageDialog::FadeMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull(), 60000);
    }

    // More toasts than the screen holds: the newest few wait unshown and take the places as they
    // free, each then shown for its whole time; older waiting ones give way. The same text waiting
    // twice over one window is waited for once.
    void toastsBeyondTheScreenWaitForAPlace()
    {
        QWidget window;
        window.setGeometry(0, 0, 800, 600);
        window.show();
        const int count = 12;
        for (int i = 0; i < count + 2; ++i)
            MessageDialog::warning(i < count ? QString::number(i) : QStringLiteral("again"), &window);
        deleteDeferred();
        const auto toasts = window.findChildren<MessageDialog*>();
        QList<QPointer<MessageDialog>> shown;
        QList<QRect> boxes;
        for (MessageDialog* toast : toasts) {
            if (!toast->isVisible()) {
                QVERIFY(toast->isWaiting());
                continue;
            }
            QVERIFY(!toast->isWaiting());
            for (const QRect& box : qAsConst(boxes))
                QVERIFY(!box.intersects(toast->boxOnScreen()));
            boxes << toast->boxOnScreen();
            shown << toast;
            // Held, so that only the toast closed below frees a place however slow the machine.
            toast->findChild<QPropertyAnimation*>()->pause();
        }
        const int places = shown.size();
        QVERIFY2(places >= 3 && places + MessageDialog::MostWaiting < count, qPrintable(QString::number(places)));
        // The newest wait; "again" once.
        QStringList waitingTexts;
        for (MessageDialog* toast : toasts) {
            if (toast->isWaiting())
                waitingTexts << toast->text();
        }
        QCOMPARE(waitingTexts, (QStringList{QString::number(count - 2), QString::number(count - 1), QStringLiteral("again")}));
        QCOMPARE(toasts.size(), places + MessageDialog::MostWaiting);

        QPointer<MessageDialog> waiting = toasts.at(places);
        QVERIFY(waiting->isWaiting() && !waiting->isVisible());
        const QRect freed = shown.at(1)->boxOnScreen();
        shown.at(1)->close();
        QTRY_VERIFY(waiting->isVisible());
        QVERIFY(!waiting->isWaiting());
        QCOMPARE(waiting->boxOnScreen(), freed);
        QCOMPARE(waiting->findChild<QPropertyAnimation*>()->state(), QAbstractAnimation::Running);
        qDeleteAll(window.findChildren<MessageDialog*>());
    }

    // Distinct messages far faster than they can show, over two windows: the few newest wait in
    // all; the others that found no place are gone, not hidden windows.
    void aBurstOfMessagesKeepsAFewWaiting()
    {
        QWidget window;
        window.setGeometry(0, 0, 800, 600);
        window.show();
        QWidget other;
        other.setGeometry(0, 0, 800, 600);
        other.show();
        const int count = 500;
        for (int i = 0; i < count; ++i)
            MessageDialog::warning(QStringLiteral("message %1").arg(i), i % 2 ? &other : &window);
        deleteDeferred();
        const QList<MessageDialog*> toasts =
            window.findChildren<MessageDialog*>() + other.findChildren<MessageDialog*>();
        QStringList waiting;
        int shown = 0;
        for (MessageDialog* toast : toasts) {
            if (toast->isWaiting())
                waiting << toast->text();
            else
                shown += toast->isVisible() ? 1 : 0;
        }
        waiting.sort();
        QStringList newest;
        for (int i = count - MessageDialog::MostWaiting; i < count; ++i)
            newest << QStringLiteral("message %1").arg(i);
        QCOMPARE(waiting, newest);
        QCOMPARE(toasts.size(), shown + MessageDialog::MostWaiting);
        qDeleteAll(toasts);
    }

    // Where no compositing manager runs, the window is cut to the box (its rounded corners and
    // surroundings would show black), and a press outside the box still closes the toast.
    void withoutCompositingOnlyTheBoxShows()
    {
        QWidget parent;
        parent.resize(1200, 800);
        auto* toast = new MessageDialog(3, &parent);
        toast->setMymessage(QPixmap(), QStringLiteral("masked"));
        QPointer<MessageDialog> alive(toast);
        toast->shapeForDesktop(false);
        const QRect box = childRect(toast, "MessageDialog-box");
        const QRegion mask = toast->mask();
        QVERIFY(!mask.isEmpty());
        QVERIFY(box.contains(mask.boundingRect()));
        QVERIFY(mask.contains(box.center()));
        // Rounded corners.
        QVERIFY(!mask.contains(box.topLeft()));
        QVERIFY(!mask.contains(box.bottomRight()));

        toast->shapeForDesktop(true);
        QVERIFY(toast->mask().isEmpty());
        toast->shapeForDesktop(false);

        toast->show();
        parent.show();
        pressAt(&parent, parent.mapFromGlobal(toast->boxOnScreen().center())); // on the box: stays
        deleteDeferred();
        QVERIFY(alive);
        pressAt(&parent, QPoint(10, 10)); // the press reaches the parent, outside the box
        deleteDeferred();
        QVERIFY(alive.isNull());
    }

    // The toast's window is its box and nothing around it, composited or not, so that a press
    // beside the box goes to the window there. One on a button of the program works the button and
    // closes the toast on its way.
    void theWindowIsTheBoxAlone_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("composited") << true;
        QTest::newRow("not composited") << false;
    }
    void theWindowIsTheBoxAlone()
    {
        QFETCH(bool, composited);
        const QuorinTest::CompositingScope desktop(composited);
        QWidget window;
        window.setGeometry(40, 30, 700, 500);
        auto* button = new QPushButton(QStringLiteral("另存为"), &window);
        button->setGeometry(10, 10, 100, 30);
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        MessageDialog::setDefaultParent(&window);
        const auto reset = qScopeGuard([] { MessageDialog::setDefaultParent(nullptr); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        MessageDialog::information(QStringLiteral("保存成功"), &window);
        QPointer<MessageDialog> toast = window.findChild<MessageDialog*>();
        QVERIFY(toast && toast->isVisible());
        QCOMPARE(toast->geometry(), boxOver(window.geometry()));
        QCOMPARE(toast->boxOnScreen(), toast->geometry());
        QCOMPARE(toast->mask().isEmpty(), composited);

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        deleteDeferred();
        QVERIFY(toast.isNull());
    }

    void pressOutsideTheBoxClosesAtOnce()
    {
        QWidget parent;
        parent.resize(1200, 800);
        MessageDialog::warning(QStringLiteral("press"), &parent);
        QPointer<MessageDialog> toast = parent.findChild<MessageDialog*>();
        QVERIFY(toast);

        pressAt(toast, childRect(toast, "MessageDialog-box").center());
        deleteDeferred();
        QVERIFY(toast);
        QVERIFY(toast->isVisible());

        pressAt(&parent, QPoint(10, 10)); // elsewhere in the program
        deleteDeferred();
        QVERIFY(toast.isNull());
    }

    // A message that names where a file is stays until the user clicks it: it does not fade, and
    // a press elsewhere in the program leaves it.
    void lastingWarningStaysUntilClicked()
    {
        QWidget parent;
        parent.resize(1200, 800);
        MessageDialog::lastingWarning(QStringLiteral("kept as lesson.kept-x7Ab9cQ2.sb2"), &parent);
        QPointer<MessageDialog> toast = parent.findChild<MessageDialog*>();
        QVERIFY(toast);
        QVERIFY(toast->isLasting());
        QVERIFY(toast->isVisible());
        auto* fade = toast->findChild<QPropertyAnimation*>();
        QVERIFY(!fade || fade->state() == QAbstractAnimation::Stopped);
        QCOMPARE(toast->windowOpacity(), 1.0);

        pressAt(&parent, QPoint(10, 10));
        deleteDeferred();
        QVERIFY(toast);
        QVERIFY(toast->isVisible());

        // The same message again while it shows adds no box; once it was clicked away, it shows.
        MessageDialog::lastingWarning(QStringLiteral("kept as lesson.kept-x7Ab9cQ2.sb2"), &parent);
        QCOMPARE(parent.findChildren<MessageDialog*>().size(), 1);

        pressAt(toast, childRect(toast, "MessageDialog-box").center());
        deleteDeferred();
        QVERIFY(toast.isNull());
        MessageDialog::lastingWarning(QStringLiteral("kept as lesson.kept-x7Ab9cQ2.sb2"), &parent);
        QCOMPARE(parent.findChildren<MessageDialog*>().size(), 1);
    }

    // Every toast is centred over the main window, whatever it is given as its parent: the window
    // itself, a widget at its side (the palette), another window, or none.
    void boxIsCentredOverTheMainWindow_data()
    {
        QTest::addColumn<QString>("over");
        QTest::newRow("the main window") << QStringLiteral("window");
        QTest::newRow("a widget at its side") << QStringLiteral("side");
        QTest::newRow("another window") << QStringLiteral("other");
        QTest::newRow("no parent") << QString();
    }
    void boxIsCentredOverTheMainWindow()
    {
        QFETCH(QString, over);
        QWidget window;
        window.setGeometry(120, 50, 561, 421);
        auto* side = new QWidget(&window);
        side->setGeometry(0, 60, 150, 360);
        QWidget other;
        other.setGeometry(400, 300, 300, 200);
        MessageDialog::setDefaultParent(&window);
        const auto reset = qScopeGuard([] { MessageDialog::setDefaultParent(nullptr); });
        window.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        QWidget* parent = over == QLatin1String("window") ? &window
                          : over == QLatin1String("side") ? side
                          : over == QLatin1String("other") ? &other
                                                            : nullptr;
        MessageDialog::information(QStringLiteral("centred"), parent);
        auto* toast = (parent ? parent : &window)->findChild<MessageDialog*>();
        QVERIFY(toast);
        QCOMPARE(toast->boxOnScreen(), boxOver(window.geometry()));
        delete toast;
    }

    // At start-up a toast may come before the main window has its place (the window manager
    // maximises it after it shows): the box follows the window while the toast shows.
    void boxFollowsTheMainWindow()
    {
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        auto* side = new QWidget(&window);
        side->setGeometry(0, 0, 100, 300);
        MessageDialog::setDefaultParent(&window);
        const auto reset = qScopeGuard([] { MessageDialog::setDefaultParent(nullptr); });
        MessageDialog::warning(QStringLiteral("设置文件已损坏"), side);
        QPointer<MessageDialog> toast = side->findChild<MessageDialog*>();
        QVERIFY(toast);
        // Held, so that the toast stays however slow the machine.
        toast->findChild<QPropertyAnimation*>()->pause();
        QCOMPARE(toast->boxOnScreen(), boxOver(QRect(100, 100, 400, 300)));

        window.setGeometry(40, 30, 720, 540);
        window.show();
        QTRY_COMPARE(toast->boxOnScreen(), boxOver(QRect(40, 30, 720, 540)));
        window.move(60, 50);
        QTRY_COMPARE(toast->boxOnScreen(), boxOver(window.geometry()));
        delete toast;
    }

    // A long file name shows whole: where no line holds it, it wraps between two of its
    // characters, every line within the text area; a name that a line holds is not broken.
    void longNamesWrapWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        const QString name = QStringLiteral("RoboticsClubSpringCompetitionFinalRoundObstacleCourseV12.sb2");
        QCOMPARE(name.size(), 60);
        QTest::newRow("saved") << QStringLiteral("文件 %1 保存成功！").arg(name) << name;
        QTest::newRow("cannot open") << QStringLiteral("无法打开文件 %1").arg(name) << name;
        QTest::newRow("English") << QStringLiteral("File %1 saved successfully!").arg(name) << name;
        const QString folder = QStringLiteral("SettingsOfTheRoboticsClubSpringCompetitionFinalRound");
        QTest::newRow("a path") << QStringLiteral("设置文件已损坏，已另存为 /home/user/%1/config.json.1，设置已恢复为默认值").arg(folder)
                                << folder;
        QTest::newRow("letters with marks")
            << QStringLiteral("文件 %1 保存成功！").arg(QStringLiteral("e\u0301").repeated(80))
            << QStringLiteral("e\u0301").repeated(80);
        QTest::newRow("a short name") << QStringLiteral("文件 a.sb2 保存成功！") << QStringLiteral("a.sb2");
    }
    void longNamesWrapWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QWidget parent;
        parent.resize(1200, 800);
        MessageDialog::information(text, &parent);
        auto* toast = parent.findChild<MessageDialog*>();
        QVERIFY(toast);
        const auto done = qScopeGuard([toast] { delete toast; });
        QCOMPARE(toast->text(), text);
        const QString problem =
            QuorinTest::wholeTextProblem(toast, QGuiApplication::primaryScreen()->availableGeometry());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const auto* label = toast->findChild<QLabel*>(QStringLiteral("MessageDialog-text"));
        const int width = label->contentsRect().width();
        if (label->fontMetrics().horizontalAdvance(name) <= width) {
            QCOMPARE(label->text(), text);
        } else {
            // Broken between characters, never inside one: each line holds whole letters with
            // their marks.
            const QStringList lines = linesOf(label->text(), label->font(), width);
            QVERIFY2(std::none_of(lines.cbegin(), lines.cend(), [&name](const QString& line) { return line.contains(name); }),
                     qPrintable(lines.join(QLatin1Char('|'))));
            for (const QString& line : lines)
                QVERIFY2(!line.startsWith(QChar(0x0301)), qPrintable(lines.join(QLatin1Char('|'))));
        }
    }

    // The messages that stay until clicked hold every line of their text, the kept name whole,
    // with long project names in the three languages (tst_messagedialog2x: the same at scale 2).
    void lastingMessagesShowWhole_data() { QuorinTest::addLastingMessageTable(); }
    void lastingMessagesShowWhole() { QuorinTest::checkLastingMessageShowsWhole(); }

    // A text longer than the least box makes the box taller within the window; where the window
    // is too low for that, wider; where the window is too small for the text at all, the box takes
    // the screen's available area. It grows again as the window changes, its shape with it.
    void boxGrowsWithinTheWindow_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("wider");
        QTest::addColumn<bool>("inWindow");
        const int line = QFontMetrics(QApplication::font()).lineSpacing();
        QTest::newRow("the screen") << QRect(0, 0, 800, 600) << 12 << false << true;
        QTest::newRow("a low window") << QRect(0, 100, 800, 9 * line) << 12 << true << true;
        QTest::newRow("a small window") << QRect(100, 100, 300, 100) << 12 << false << false;
        // Lower than the screen only in a wider box: the box takes the screen's width, not the
        // window's.
        QTest::newRow("a small window, a text higher than the screen")
            << QRect(100, 100, 300, 100) << 600 / line + 3 << true << false;
    }
    void boxGrowsWithinTheWindow()
    {
        QFETCH(QRect, window);
        QFETCH(int, lines);
        QFETCH(bool, wider);
        QFETCH(bool, inWindow);
        const QuorinTest::CompositingScope desktop(false);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget main;
        main.setGeometry(window);
        MessageDialog::setDefaultParent(&main);
        const auto reset = qScopeGuard([] { MessageDialog::setDefaultParent(nullptr); });
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QString text = textOfLines(lines, 320);
        MessageDialog::lastingWarning(text, &main);
        QPointer<MessageDialog> toast = main.findChild<MessageDialog*>();
        QVERIFY(toast);
        const auto done = qScopeGuard([&toast] { delete toast.data(); });
        const QRect box = toast->boxOnScreen();
        QVERIFY2(box.height() > 80, qPrintable(QString::number(box.height())));
        QCOMPARE(box.width() > 360, wider);
        QVERIFY(!toast->findChild<QScrollBar*>()->isVisible());
        QString problem = QuorinTest::wholeTextProblem(toast, inWindow ? main.geometry() : area);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        problem = QuorinTest::cutToPanelProblem(toast, toast->findChild<QLabel*>(QStringLiteral("MessageDialog-box")));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // Over the whole area the least width holds the shorter text again; the longer one keeps
        // the width the area gave it.
        main.setGeometry(area);
        QTRY_COMPARE(toast->boxOnScreen().width(), lines > 12 ? box.width() : 360);
        problem = QuorinTest::wholeTextProblem(toast, main.geometry());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        problem = QuorinTest::cutToPanelProblem(toast, toast->findChild<QLabel*>(QStringLiteral("MessageDialog-box")));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The box's size, apart from any font: a text of that many characters 8 pixels wide in lines
    // of 20 pixels, over windows and in screen areas of other sizes. It is the least box that
    // holds the text, taller first, then wider in steps of 40, within the window; where the
    // window cannot hold it, within the area; where the area cannot, the area's size, scrolling.
    void boxSizeFollowsTheRoom_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("scrolls");
        const QSize laptop(1366, 768);
        QTest::newRow("a short text") << laptop << laptop << 20 << QSize(360, 80) << false;
        QTest::newRow("taller") << laptop << laptop << 400 << QSize(360, 220) << false;
        QTest::newRow("as tall as the window, then wider") << laptop << laptop << 2000 << QSize(480, 760) << false;
        QTest::newRow("a short text over a smaller window") << QSize(200, 50) << laptop << 20 << QSize(360, 80) << false;
        // At 360 the text is higher than the area, at the window's width too: the area's width.
        QTest::newRow("a window smaller than the text") << QSize(500, 200) << laptop << 3000 << QSize(720, 740)
                                                        << false;
        QTest::newRow("more than the area holds") << laptop << laptop << 60000 << QSize(1366, 768) << true;
        QTest::newRow("a 4,060-character path at scale 2") << QSize(720, 439) << QSize(720, 439) << 4060
                                                           << QSize(720, 439) << true;
        QTest::newRow("a full-hd screen") << QSize(1920, 1080) << QSize(1920, 1080) << 9000 << QSize(1400, 1080)
                                          << false;
    }
    void boxSizeFollowsTheRoom()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, area);
        QFETCH(int, characters);
        QFETCH(QSize, box);
        QFETCH(bool, scrolls);
        int asked = 0;
        const auto textHeight = [&](int width, int) {
            ++asked;
            return 20 * ((characters * 8 + width - 1) / width);
        };
        const MessageDialog::BoxFit fit = MessageDialog::boxFor(window, area, textHeight);
        QCOMPARE(fit.size, box);
        QCOMPARE(fit.scrolls, scrolls);
        QVERIFY(fit.size.width() <= qMax(360, area.width()) && fit.size.height() <= area.height());
        // Found without trying every width.
        QVERIFY2(asked <= 16, qPrintable(QString::number(asked)));
    }

    // The places between whole characters, in texts that mix scripts whose breaking Qt tailors
    // with others: no surrogate pair, letter and its marks, emoji sequence or flag is parted.
    void characterBoundariesOfMixedScripts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("bounds");
        QTest::newRow("Latin") << QStringLiteral("ab") << QList<int>{1, 2};
        QTest::newRow("Thai, then emoji, a skin tone, a flag and a mark")
            << QStringLiteral("ข้าว😀👍🏽🇹🇭e\u0301") << QList<int>{2, 3, 4, 6, 10, 14, 16};
        QTest::newRow("emoji before Thai") << QStringLiteral("😀😀ไทย😀") << QList<int>{2, 4, 5, 6, 7, 9};
        QTest::newRow("a family after Thai") << QStringLiteral("ไ👨‍👩‍👧") << QList<int>{1, 9};
        QTest::newRow("Myanmar, then emoji") << QStringLiteral("မြ😀") << QList<int>{2, 4};
        QTest::newRow("Devanagari, then a flag") << QStringLiteral("कि🇮🇳") << QList<int>{2, 6};
    }
    void characterBoundariesOfMixedScripts()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, bounds);
        QCOMPARE(TextLines::characterBoundaries(text, 0, text.size()).toList(), bounds);
        for (const int bound : bounds)
            QVERIFY(QuorinTest::startsWholeCharacter(text, bound));
    }

    // Thai followed by emoji and other long words: no line starts inside a character, every line
    // fits the box (tst_messagedialog2x: the same at scale 2).
    void mixedScriptsWrapWhole_data() { QuorinTest::addMixedScriptTable(); }
    void mixedScriptsWrapWhole() { QuorinTest::checkMixedScriptsWrapWhole(); }

    // A text that the screen's available area cannot hold scrolls in a box of the area's size,
    // laid out as it is scrolled (tst_messagedialog2x: the same at scale 2).
    void largeTextsScrollWhole_data() { QuorinTest::addLargeTextTable(); }
    void largeTextsScrollWhole() { QuorinTest::checkLargeTextScrollsWhole(); }

    void nameJustWiderThanALineShowsWhole() { QuorinTest::checkNameJustWiderThanALine(); }

    // A toast is a notice: while it shows, the window that had the keyboard stays active, its
    // focus widget keeps the focus, and keys and shortcuts sent to the focused window (as the
    // platform sends them) reach it. Over the window, over a widget in it, and over the main
    // window when no parent is given.
    void toastTakesNoFocus_data()
    {
        QTest::addColumn<QString>("over");
        QTest::newRow("the window") << QStringLiteral("window");
        QTest::newRow("a widget in it") << QStringLiteral("widget");
        QTest::newRow("no parent") << QString();
    }
    void toastTakesNoFocus()
    {
        QFETCH(QString, over);
        QWidget window;
        window.setGeometry(0, 0, 600, 400);
        auto* field = new QLineEdit(&window);
        field->setGeometry(10, 10, 200, 30);
        auto* inner = new QWidget(&window);
        inner->setGeometry(0, 100, 300, 300);
        int newDocuments = 0;
        auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), &window);
        connect(shortcut, &QShortcut::activated, this, [&newDocuments] { ++newDocuments; });
        MessageDialog::setDefaultParent(&window);
        const auto reset = qScopeGuard([] { MessageDialog::setDefaultParent(nullptr); });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("ab"));

        QWidget* parent = over == QLatin1String("window") ? &window : over == QLatin1String("widget") ? inner : nullptr;
        MessageDialog::information(QStringLiteral("文件 a.sb2 保存成功！"), parent);
        auto* toast = window.findChild<MessageDialog*>();
        QVERIFY(toast);
        QVERIFY(toast->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), &window);
        QCOMPARE(QGuiApplication::focusWindow(), window.windowHandle());
        QCOMPARE(QApplication::focusWidget(), field);

        for (const char key : QByteArray("cdef"))
            QTest::keyClick(QGuiApplication::focusWindow(), key);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("abcdef"));
        QCOMPARE(newDocuments, 1);
        delete toast;
    }

    // A main window partly off the screen: the box stays whole on the screen, as near the window's
    // middle as it can.
    void boxStaysOnTheScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("box");
        QTest::newRow("off the left") << QRect(-500, 100, 600, 400) << QRect(0, 260, 360, 80);
        QTest::newRow("off the right") << QRect(500, 100, 600, 400) << QRect(440, 260, 360, 80);
        QTest::newRow("off the top") << QRect(100, -350, 600, 400) << QRect(220, 0, 360, 80);
        QTest::newRow("off the bottom") << QRect(100, 450, 600, 400) << QRect(220, 520, 360, 80);
        QTest::newRow("off a corner") << QRect(-500, 450, 600, 400) << QRect(0, 520, 360, 80);
        QTest::newRow("its middle on the screen") << QRect(-100, 100, 600, 400) << QRect(20, 260, 360, 80);
    }
    void boxStaysOnTheScreen()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, box);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(screen, QRect(0, 0, 800, 600));
        QWidget main;
        main.setGeometry(window);
        MessageDialog::setDefaultParent(&main);
        const auto reset = qScopeGuard([] { MessageDialog::setDefaultParent(nullptr); });
        MessageDialog::warning(QStringLiteral("请先连接机器人"), &main);
        auto* toast = main.findChild<MessageDialog*>();
        QVERIFY(toast);
        QCOMPARE(toast->boxOnScreen(), box);
        QVERIFY(screen.contains(onScreen(toast, "MessageDialog-text")));
        delete toast;
    }

    // A panel on an edge of the screen: the available area starts past it. A box over a window
    // that reaches under the panel stays whole in the area, and so do the places stacked toasts
    // take above and below it.
    void boxStaysInTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QList<int>>("offsets");
        const QList<int> down{0, 88, 176, 264, 352, 440};
        QTest::newRow("top panel") << QRect(0, 40, 800, 560) << QRect(0, 0, 300, 100) << QRect(0, 40, 360, 80)
                                   << down;
        QTest::newRow("left panel") << QRect(60, 0, 740, 600) << QRect(0, 0, 300, 100) << QRect(60, 10, 360, 80)
                                    << down;
        QTest::newRow("top and left panels") << QRect(60, 40, 740, 560) << QRect(0, 0, 300, 100)
                                             << QRect(60, 40, 360, 80) << down;
        QTest::newRow("bottom and right panels")
            << QRect(0, 0, 760, 540) << QRect(500, 480, 300, 120) << QRect(400, 460, 360, 80)
            << QList<int>{0, -88, -176, -264, -352, -440};
        QTest::newRow("a deep top panel, the window below it")
            << QRect(0, 100, 800, 500) << QRect(100, 90, 600, 160) << QRect(220, 130, 360, 80)
            << QList<int>{0, 88, 176, 264, 352};
    }
    void boxStaysInTheAvailableArea()
    {
        QFETCH(QRect, area);
        QFETCH(QRect, window);
        QFETCH(QRect, box);
        QFETCH(QList<int>, offsets);
        const QRect home = MessageDialog::homeBox(area, window, QSize(360, 80));
        QCOMPARE(home, box);
        const QList<int> tried = MessageDialog::stackOffsets(area, home, 80 + MessageDialog::StackGap);
        QCOMPARE(tried, offsets);
        for (const int offset : tried)
            QVERIFY2(area.contains(home.translated(0, offset)), qPrintable(QString::number(offset)));
    }

    // A file name with markup in a message shows as it is written, also where it wraps.
    void markupShowsAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("cannot open") << QStringLiteral("无法打开文件 <b>lesson</b>.sb2：文件已损坏");
        QTest::newRow("open in another tab") << QStringLiteral("File <b>lesson</b>.sb2 is open in another tab. Close it first.");
        QTest::newRow("entities and a break") << QStringLiteral("无法打开文件 a&amp;b&lt;br&gt;<br>.sb2：文件不存在");
        QTest::newRow("a long name")
            << QStringLiteral("无法打开文件 <b>RoboticsClubSpringCompetitionFinalRoundObstacleCourse</b>.sb2：文件已损坏");
    }
    void markupShowsAsWritten()
    {
        QFETCH(QString, text);
        QWidget parent;
        parent.resize(1200, 800);
        MessageDialog::warning(text, &parent);
        auto* toast = parent.findChild<MessageDialog*>();
        QVERIFY(toast);
        QCOMPARE(toast->text(), text);
        const auto* label = toast->findChild<QLabel*>(QStringLiteral("MessageDialog-text"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(QuorinTest::shownText(toast), text);
        delete toast;
    }

    void withoutParentCentresOnTheScreen()
    {
        auto* toast = new MessageDialog(3, nullptr);
        toast->setMymessage(QPixmap(), QStringLiteral("alone"));
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        QCOMPARE(onScreen(toast, "MessageDialog-box").center(),
                 QRect(screen.width() / 2 - 180, screen.height() / 2 - 40, 360, 80).center());
        delete toast;
    }
};

QUORIN_TEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
