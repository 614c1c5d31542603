/*
 * Judges the top bar's menu buttons by their pixels: a button is rendered over a known blue, and
 * the picture is compared with a second one or with that blue. The verify functions show a
 * TopView, move the pointer over it and check the pictures that result. They report through
 * QtTest's macros, so they must run inside a test function, and a failed check returns only from
 * them, not from their caller. The language and the sound setting are shared by the whole process,
 * so scope guards put them back.
 */
#include "TopBarPictures.h"

#include "TestSupport.h"

#include "core/LanguageChanger.h"
#include "ui/FableToolBar.h"
#include "ui/TopView.h"
#include "widgets/SoundEffect.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QRect>
#include <QScopeGuard>
#include <QSize>
#include <QToolButton>
#include <QtTest>

namespace QuorinTest {

namespace {

const QColor s_blue(25, 105, 190);

// The image is sized in device pixels: at ratio 2 a button of 60 x 50 units gives 120 x 100.
// DrawChildren without DrawWindowBackground leaves the blue wherever the button paints nothing,
// which showsHoverFrame() relies on.
QImage drawn(QToolButton* button)
{
    const qreal ratio = qApp->devicePixelRatio();
    QImage image(button->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(s_blue);
    button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_RGB32);
}

// The darkest channel decides: the bar's blue (25, 105, 190) fails on its 25, while a softened
// edge of (200, 210, 230) still counts.
bool white(QRgb c)
{
    return qMin(qMin(qRed(c), qGreen(c)), qBlue(c)) >= 190;
}

} // namespace

QString menuArrowProblem(QToolButton* button)
{
    const QImage withArrow = drawn(button);
    // The same button without its arrow: the arrow is what differs.
    const QString sheet = button->styleSheet();
    // This replaces the button's own sheet, so the saved one goes back before anything is judged
    // and each return below leaves the button as it was.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    const QImage bare = drawn(button);
    button->setStyleSheet(sheet);

    // The first box takes in each changed pixel, faint edges too; the second only those near
    // white, so a smudge cannot pass for a solid arrow.
    QRect arrow;
    QRect solid;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            if (withArrow.pixel(x, y) == bare.pixel(x, y))
                continue;
            arrow |= QRect(x, y, 1, 1);
            if (white(withArrow.pixel(x, y)))
                solid |= QRect(x, y, 1, 1);
        }
    }
    // The label: white ink in the lower half.
    int labelRight = -1;
    // Measured in the picture without the arrow, whose white would otherwise count as the label's
    // end.
    for (int y = bare.height() / 2; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            if (white(bare.pixel(x, y)))
                labelRight = qMax(labelRight, x);
        }
    }
    const qreal ratio = qApp->devicePixelRatio();
    const QString where = QStringLiteral("arrow %1,%2 %3x%4, solid %5x%6, label ends at %7 (device pixels)")
                              .arg(arrow.x()).arg(arrow.y()).arg(arrow.width()).arg(arrow.height())
                              .arg(solid.width()).arg(solid.height()).arg(labelRight);
    if (arrow.isEmpty() || labelRight < 0)
        return QStringLiteral("no arrow or no label: ") + where;
    // The limits are units, hence the ratio: at 1.5 the solid part must be at least 6 pixels wide
    // and, from 4.5, 5 high.
    if (solid.width() < 4 * ratio || solid.height() < 3 * ratio)
        return QStringLiteral("the arrow is a dot: ") + where;
    // Counts the columns strictly between the two: a label ending at 40 and an arrow starting at
    // 42 leave one, enough at ratio 1 but not at 2.
    if (arrow.left() - labelRight - 1 < ratio)
        return QStringLiteral("the arrow meets the label: ") + where;
    return QString();
}

bool showsHoverFrame(QToolButton* button)
{
    const QImage picture = drawn(button);
    // Rounded because the loops step whole pixels: ratio 1 samples pixels 2 to 4 each way, ratio
    // 1.5 counts as 2 and samples 4 to 9.
    const int ratio = qRound(qApp->devicePixelRatio());
    for (int y = 2 * ratio; y < 5 * ratio; ++y) {
        for (int x = 2 * ratio; x < 5 * ratio; ++x) {
            if (picture.pixel(x, y) != s_blue.rgb())
                return true;
        }
    }
    return false;
}

void pointerTo(TopView& top, const QPoint& onTop)
{
    // The cursor itself is moved for code that asks QCursor for the position, and the event is
    // sent for code that waits for a move. The top bar must have been shown, or it has no window
    // handle.
    QCursor::setPos(top.mapToGlobal(onTop));
    QTest::mouseMove(top.windowHandle(), onTop);
}

bool chooseWithPointer(TopView& top, QAction* menuAction, QAction* item)
{
    QWidget* button = top.m_pToolBar->widgetForAction(menuAction);
    pointerTo(top, button->mapTo(&top, button->rect().center()));
    QMenu* menu = menuAction->menu();
    // No click falls on the button: the move alone must have opened the menu by now, as nothing
    // here waits for it.
    if (!menu->isVisible())
        return false;
    // The menu is a window of its own, so the point is in its coordinates and the events go to its
    // handle. The result is false also when the click leaves the menu open.
    const QPoint onItem = menu->actionGeometry(item).center();
    QCursor::setPos(menu->mapToGlobal(onItem));
    QTest::mouseMove(menu->windowHandle(), onItem);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, onItem);
    return !menu->isVisible();
}

void addMenuArrowTable()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("language");
    QTest::newRow("1366 x 117, English") << QSize(1366, 117) << int(LanguageChanger::English);
    QTest::newRow("956 x 93, English") << QSize(956, 93) << int(LanguageChanger::English);
    QTest::newRow("956 x 93, Simplified Chinese") << QSize(956, 93) << int(LanguageChanger::SChinese);
}

void verifyMenuArrows(const QRect& geometry, int language)
{
    LanguageChanger* languages = LanguageChanger::getInstance();
    const LanguageChanger::eLanguage before = languages->language();
    // Runs on the early returns of the QVERIFY macros too. Being declared before the top bar, it
    // acts after the bar is destroyed.
    const auto restore = qScopeGuard([=] { languages->setLanguage(before); });
    languages->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
    TopView top;
    top.setGeometry(geometry);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QCoreApplication::processEvents();
    // menuArrowProblem() looks for the label in the lower half of the button, which fits only text
    // under the icon.
    QCOMPARE(top.m_pToolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    for (QAction* action : {top.m_pLangAction, top.m_pHelpAction}) {
        auto* button = qobject_cast<QToolButton*>(top.m_pToolBar->widgetForAction(action));
        QVERIFY(button);
        const QString problem = menuArrowProblem(button);
        QVERIFY2(problem.isEmpty(), qPrintable(action->text() + QStringLiteral(": ") + problem));
    }
}

void addMenuChoiceTable()
{
    QTest::addColumn<bool>("help");
    QTest::newRow("a language") << false;
    QTest::newRow("an entry of Help") << true;
}

void verifyMenuChoiceLeavesNoHoverFrame(const QRect& geometry, bool help)
{
    SandboxScope sandbox;
    LanguageChanger* languages = LanguageChanger::getInstance();
    const LanguageChanger::eLanguage language = languages->language();
    const bool sound = SoundEffect::isEnable();
    const auto restore = qScopeGuard([=] {
        languages->setLanguage(language);
        SoundEffect::setEnable(sound);
    });
    // Starting in another language makes the choice of English a real switch.
    languages->setLanguage(LanguageChanger::SChinese);
    TopView top;
    top.setGeometry(geometry);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    // As the window does: the language switches, and the bar is laid out anew in it.
    QObject::connect(top.m_pLangEnglishAction, &QAction::triggered,
                     [languages] { languages->setLanguage(LanguageChanger::English); });
    QAction* action = help ? top.m_pHelpAction : top.m_pLangAction;
    auto* button = qobject_cast<QToolButton*>(top.m_pToolBar->widgetForAction(action));
    QVERIFY(button);
    QWidget* newButton = top.m_pToolBar->widgetForAction(top.m_pNewAction);
    // The frame is checked first with the pointer elsewhere and then on the button, so that its
    // absence at the end means something.
    pointerTo(top, newButton->mapTo(&top, newButton->rect().center()));
    QVERIFY(!showsHoverFrame(button));
    pointerTo(top, button->mapTo(&top, button->rect().center()));
    QVERIFY(showsHoverFrame(button));

    QVERIFY(chooseWithPointer(top, action, help ? top.m_pSoundAction : top.m_pLangEnglishAction));
    // Shows that the item was really triggered, not just that its menu closed.
    if (help)
        QCOMPARE(top.m_pSoundAction->isChecked(), !sound);
    else
        QCOMPARE(top.m_pLangAction->text(), QStringLiteral("Language"));
    QCoreApplication::processEvents();
    QVERIFY(!showsHoverFrame(button));
    QVERIFY(!button->underMouse());
}

} // namespace QuorinTest
