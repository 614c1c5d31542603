/*
 * Shows the robot families in a small panel inside a transparent window as large as the screen.
 * Each list entry carries its family number as the item type, so lookups compare numbers while the
 * user sees translated names. Pressing an entry closes the window and then emits menuItemPressed;
 * releasing the mouse outside the panel just closes it.
 */
#include "ui/PxMenu.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>

namespace {

struct FamilyEntry
{
    int family;
    const char* name;
};

// The families the pop-up offers, in list order (Orvo has no entry).
const FamilyEntry kFamilies[] = {
    {1, QT_TRANSLATE_NOOP("PxMenu", "Tarsel")},
    {5, QT_TRANSLATE_NOOP("PxMenu", "Vona")},
    {2, QT_TRANSLATE_NOOP("PxMenu", "Ferrow")},
    {3, QT_TRANSLATE_NOOP("PxMenu", "Brannic")},
};

} // namespace

PxMenu::PxMenu(QWidget* parent)
    : QDialog(parent)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableSize());
    setWindowFlags(Qt::Popup | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);

    m_pPanel = new QWidget(this);
    m_pPanel->resize(170, 172);
    m_pPanel->setStyleSheet(
        QStringLiteral(" QWidget{border-image: url(:/robotSelect/res/images/robotSelect/family_bg.png) ;}"));

    m_pList = new QListWidget(this);
    m_pList->resize(140, 152);
    m_pList->setStyleSheet(QStringLiteral(
        "QWidget{background-color: transparent ; border:none;}"
        "QListView::item:hover {border-image: url(:/robotSelect/res/images/robotSelect/confirm_normal.png);}"
        "QListView::item:selected {border-image: url(:/robotSelect/res/images/robotSelect/confirm_pressed.png); "
        "color:rgb(0,0,0); border:2px;}"));
    connect(m_pList, &QListWidget::itemPressed, this, &PxMenu::onItemPressed);

    for (const FamilyEntry& entry : kFamilies) {
        // Naming the list as parent appends the entry at once and gives the list ownership of it.
        auto* item = new QListWidgetItem(tr(entry.name), m_pList, entry.family);
        item->setSizeHint(QSize(110, 30));
        item->setTextAlignment(Qt::AlignCenter);
    }
}

void PxMenu::setPos(QPoint p)
{
    m_pPanel->move(p);
    // The offset centres the 140 x 152 list in the 170 x 172 panel: 15 pixels left and right, 10
    // above and below.
    m_pList->move(p + QPoint(15, 10));
}

void PxMenu::setCurrentItem(int p_type)
{
    // A number without an entry, such as 4, leaves the current entry as it was.
    for (int i = 0; i < m_pList->count(); ++i) {
        QListWidgetItem* item = m_pList->item(i);
        if (item->type() == p_type) {
            m_pList->setCurrentItem(item);
            m_pList->scrollToItem(item);
            return;
        }
    }
}

QListWidgetItem* PxMenu::currentItem() const
{
    return m_pList->currentItem();
}

void PxMenu::onItemPressed(QListWidgetItem* item)
{
    // Closing first means the pop-up is already gone when the receivers run; the item outlives
    // this because the list owns it.
    close();
    emit menuItemPressed(item);
}

void PxMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pPanel->geometry().contains(event->pos()))
        close();
}
