#include "ToastTextChecks.h"

#include "LastingMessages.h"

#include "widgets/MessageDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QWheelEvent>

#include <cmath>

namespace QuorinTest {

namespace {

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

uint codePointAt(const QString& text, int i)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size())
        return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
    return text.at(i).unicode();
}

uint codePointBefore(const QString& text, int i)
{
    if (text.at(i - 1).isLowSurrogate() && i >= 2)
        return QChar::surrogateToUcs4(text.at(i - 2), text.at(i - 1));
    return text.at(i - 1).unicode();
}

bool isRegionalIndicator(uint codePoint)
{
    return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

// A long name without a place to break a line.
QString longName(int length)
{
    QString name;
    while (name.size() < length)
        name += QStringLiteral("a_very_long_name_for_testing_the_toast_width_");
    return name.left(length);
}

QLabel* partAt(const MessageDialog* toast, int index)
{
    return toast->findChildren<QLabel*>(QStringLiteral("MessageDialog-text")).value(index);
}

void pressOn(QWidget* widget, const QPoint& pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

bool startsWholeCharacter(const QString& text, int position)
{
    if (position <= 0 || position >= text.size())
        return true;
    if (text.at(position).isLowSurrogate())
        return false;
    const uint codePoint = codePointAt(text, position);
    const uint before = codePointBefore(text, position);
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return false;
    default:
        break;
    }
    if (codePoint == 0x200D || (codePoint >= 0x1F3FB && codePoint <= 0x1F3FF) || before == 0x200D)
        return false;
    if (isRegionalIndicator(codePoint) && isRegionalIndicator(before)) {
        // Flags pair their letters from the start of a run of them.
        int letters = 0;
        for (int i = position; i >= 2 && isRegionalIndicator(codePointBefore(text, i)); i -= 2)
            ++letters;
        return letters % 2 == 0;
    }
    return true;
}

QString shownPartsProblem(const MessageDialog* toast, const QRect& room)
{
    if (!toast->isVisible())
        return QStringLiteral("the toast does not show");
    const QRect box = toast->boxOnScreen();
    if (!room.contains(box))
        return QStringLiteral("the box %1 reaches out of %2").arg(rectText(box), rectText(room));
    const QList<QLabel*> parts = toast->findChildren<QLabel*>(QStringLiteral("MessageDialog-text"));
    if (parts.isEmpty())
        return QStringLiteral("no text label");
    const QWidget* place = parts.first()->parentWidget()->parentWidget();
    const QRect shownPlace(place->mapToGlobal(QPoint(0, 0)), place->size());
    if (!box.contains(shownPlace))
        return QStringLiteral("the text's place %1 reaches out of the box %2").arg(rectText(shownPlace), rectText(box));

    // Every line within its part's width, every part as high as its lines; each line starting
    // at a whole character of the text, where a part starts and where it ends a line.
    const QString whole = toast->text();
    QString shown;
    for (const QLabel* part : parts) {
        const int width = part->contentsRect().width();
        if (part->heightForWidth(width) > part->contentsRect().height())
            return QStringLiteral("a part needs %1 in %2: %3")
                .arg(part->heightForWidth(width))
                .arg(part->contentsRect().height())
                .arg(part->text());
        QTextOption option(Qt::AlignCenter);
        option.setWrapMode(QTextOption::WordWrap);
        const QString text = QString(part->text()).replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
        QTextLayout layout(text, part->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (line.naturalTextWidth() > width)
                return QStringLiteral("the line \"%1\" is %2 wide in %3")
                    .arg(text.mid(line.textStart(), line.textLength()))
                    .arg(line.naturalTextWidth())
                    .arg(width);
        }
        layout.endLayout();
        const QString partText = part->text();
        for (int i = 0; i < partText.size(); ++i) {
            const bool lineStart = i == 0 || partText.at(i - 1) == QChar(QChar::LineSeparator);
            if (lineStart && !startsWholeCharacter(whole, shown.size()))
                return QStringLiteral("a line starts inside a character at %1: %2")
                    .arg(shown.size())
                    .arg(whole.mid(shown.size() - 4, 8));
            if (partText.at(i) != QChar(QChar::LineSeparator))
                shown += partText.at(i);
        }
    }
    if (!whole.startsWith(shown))
        return QStringLiteral("shows \"%1\" for \"%2\"").arg(shown.left(200), whole.left(200));
    return QString();
}

void addMixedScriptTable()
{
    QTest::addColumn<QString>("text");
    const QString name = longName(240);
    QTest::newRow("Thai, then emoji") << QStringLiteral("ภาษาไทย") + QStringLiteral("😀").repeated(120);
    QTest::newRow("Thai, a space, families and flags")
        << QStringLiteral("ข้อความภาษาไทย ") + QStringLiteral("👨‍👩‍👧🇹🇭").repeated(40);
    QTest::newRow("Thai, then letters with marks") << QStringLiteral("ไทย") + QStringLiteral("e\u0301").repeated(150);
    QTest::newRow("emoji before and after Thai")
        << QStringLiteral("😀").repeated(60) + QStringLiteral("ไทย") + QStringLiteral("👍🏽").repeated(60);
    QTest::newRow("Thai, then a long name") << QStringLiteral("บันทึกไฟล์ ") + name + QStringLiteral(" สำเร็จ");
    QTest::newRow("Thai words, then a long name") << QStringLiteral("บันทึกไฟล์") + name + QStringLiteral("สำเร็จ");
    QTest::newRow("Myanmar, then emoji") << QStringLiteral("မြန်မာ") + QStringLiteral("😀").repeated(100);
    QTest::newRow("Devanagari, then flags") << QStringLiteral("हिन्दी") + QStringLiteral("🇮🇳").repeated(60);
    QTest::newRow("Khmer, then keycaps") << QStringLiteral("ខ្មែរ") + QStringLiteral("1\uFE0F\u20E3").repeated(80);
}

void checkMixedScriptsWrapWhole()
{
    QFETCH(QString, text);
    const QRect area = ToastWindow::area();
    ToastWindow window;
    MessageDialog::lastingWarning(text, &window);
    auto* toast = window.findChild<MessageDialog*>();
    QVERIFY(toast);
    const auto done = qScopeGuard([toast] { delete toast; });
    QString problem = shownPartsProblem(toast, area);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Not scrolling, the toast's own check of its one label holds too.
    if (!toast->findChild<QScrollBar*>()->isVisible()) {
        problem = wholeTextProblem(toast, area);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    QCOMPARE(shownText(toast), text);
}

void addLargeTextTable()
{
    QTest::addColumn<QString>("text");
    QString words;
    for (int i = 0; words.size() < 30000; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    QString path = QStringLiteral("/home/teacher");
    for (int i = 0; path.size() < 4060; ++i)
        path += QStringLiteral("/Robotics_Club_Spring_Competition_Round_%1").arg(i);
    QString chinese;
    while (chinese.size() < 2000)
        chinese += QStringLiteral("文件在保存时被其他程序修改了，原来的文件保留在同一个文件夹中。");
    QTest::newRow("30,000 characters of words") << words.trimmed();
    QTest::newRow("a path of 4,060 characters") << path.left(4060);
    QTest::newRow("2,000 CJK characters") << chinese.left(2000);
    QTest::newRow("a name of 6,000 characters") << longName(6000);
}

void checkLargeTextScrollsWhole()
{
    QFETCH(QString, text);
    const QRect area = ToastWindow::area();
    ToastWindow window;
    window.show();
    MessageDialog::lastingWarning(text, &window);
    QPointer<MessageDialog> toast = window.findChild<MessageDialog*>();
    QVERIFY(toast);
    const auto done = qScopeGuard([&toast] { delete toast.data(); });
    auto* bar = toast->findChild<QScrollBar*>();
    QVERIFY(bar && bar->isVisible());
    QVERIFY(toast->boxOnScreen().height() <= area.height());
    QString problem = shownPartsProblem(toast, area);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(QRect(QPoint(0, 0), toast->size()).contains(bar->geometry()));

    // The wheel over the text scrolls it (the window system's wheel events pass from the labels
    // to the toast; one made here stays where it is sent).
    const QPoint over = toast->rect().center();
    QWheelEvent wheel(over, toast->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(toast, &wheel);
    QVERIFY(bar->value() > 0);
    // The bar, pressed below its handle, scrolls a page on and keeps the toast.
    const int wheeled = bar->value();
    pressOn(bar, QPoint(bar->width() / 2, bar->height() - 2 * bar->width()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(toast);
    QVERIFY2(bar->value() > wheeled, qPrintable(QStringLiteral("%1 after %2").arg(bar->value()).arg(wheeled)));

    // Scrolled to its end, every part laid out; the parts show the whole text.
    for (int step = 0; step < 10000 && bar->value() < bar->maximum(); ++step) {
        bar->setValue(bar->maximum());
        problem = shownPartsProblem(toast, area);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(shownText(toast), text);
    // The start of the text scrolled away above the box.
    QVERIFY(partAt(toast, 0)->mapToGlobal(QPoint(0, 0)).y() < toast->boxOnScreen().top());

    // A press on the text closes it.
    QLabel* last = toast->findChildren<QLabel*>(QStringLiteral("MessageDialog-text")).last();
    const QRect place(last->parentWidget()->parentWidget()->mapToGlobal(QPoint(0, 0)),
                      last->parentWidget()->parentWidget()->size());
    pressOn(&window, window.mapFromGlobal(place.center()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(toast.isNull());
}

void checkNameJustWiderThanALine()
{
    const QRect area = ToastWindow::area();
    ToastWindow window;

    // The widest name the least box's line holds, and that name with one more character.
    const QFontMetrics metrics(QApplication::font());
    const int line = 320;
    const QString more = longName(400);
    int length = 1;
    while (metrics.horizontalAdvance(more.left(length + 1)) <= line)
        ++length;
    for (const bool wider : {false, true}) {
        const QString name = more.left(length + (wider ? 1 : 0));
        MessageDialog::lastingWarning(name, &window);
        auto* toast = window.findChild<MessageDialog*>();
        QVERIFY(toast);
        const auto done = qScopeGuard([toast] { delete toast; });
        auto* label = partAt(toast, 0);
        QCOMPARE(label->fontMetrics().horizontalAdvance(name) > label->contentsRect().width(), wider);
        const QString problem = wholeTextProblem(toast, area);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(toast->boxOnScreen().width(), 360);
        QCOMPARE(label->text().contains(QChar(QChar::LineSeparator)), wider);
        if (!wider)
            QCOMPARE(label->text(), name);
    }
}

} // namespace QuorinTest
