/*
 * Keeps a list of rows, lays out those that fit and passes a choice on to a callback.
 * showOnStage() closes other menus, sizes the rows in prepMenu(), places them in scrollBy() and
 * joins the view's scene. MenuItem calls selected() on release. g_menus and menuJustCreated are
 * shared by all menus.
 */
#include "scene/Menu.h"

#include "core/LogCategories.h"
#include "scene/MenuItem.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

#include <algorithm>

QList<Menu*> g_menus;
bool Menu::menuJustCreated = false;

Menu::Menu(std::function<void(Menu*, MenuItem*)> onSelect, QString title, int baseColor, int itemHeight)
    : QGraphicsObject(nullptr)
    , m_baseColor(baseColor)
    , m_itemHeight(itemHeight)
    , m_onSelect(std::move(onSelect))
    , m_title(title)
{
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(4);
    shadow->setColor(QColor(0, 0, 0, 100));
    setGraphicsEffect(shadow);

    g_menus.append(this);
    qCDebug(lcScene) << "Menu::g_items append " << this;
}

Menu::~Menu()
{
    // Unregistered first, so removeMenusFrom() cannot reach a destroyed menu.
    g_menus.removeAll(this);
    // Placed rows are children and go with the menu; rows that never fitted have no parent.
    for (MenuItem* row : qAsConst(m_items)) {
        if (row->parentItem() != this)
            delete row;
    }
}

void Menu::addItem(QString label, QString value, std::function<void(MenuItem*)> onClick, bool enabled, bool checked)
{
    // The row has no parent item until scrollBy() places it.
    auto* row = new MenuItem(*this, label, value, enabled, std::move(onClick));
    row->showCheckmark(checked);
    m_items.append(row);
}

void Menu::addLine()
{
}

void Menu::showOnStage(QGraphicsView* view, int x, int y)
{
    removeMenusFrom(view);
    if (m_items.isEmpty())
        return;
    // Set after the call above, which would otherwise consume the mark instead of hiding the open
    // menus.
    menuJustCreated = true;
    // Must precede scrollBy(), which relies on the row heights and m_maxHeight set here.
    prepMenu(view);
    scrollBy(0);
    setPos(x, y);
    setVisible(true);
    if (view && view->scene() && scene() != view->scene())
        view->scene()->addItem(this);
}

void Menu::removeMenusFrom(QGraphicsView*)
{
    if (menuJustCreated) {
        menuJustCreated = false;
        return;
    }
    // A copy, so a change to g_menus during hide() cannot disturb the loop.
    const QList<Menu*> menus = g_menus;
    for (Menu* menu : menus) {
        menu->hide();
        qCDebug(lcSceneTrace) << "Menu::removeMenusFrom" << menu;
    }
    qCDebug(lcSceneTrace) << "Menu::removeMenusFrom";
}

int Menu::itemIndex(MenuItem* row) const
{
    return m_items.indexOf(row);
}

void Menu::selected(MenuItem* row)
{
    // A callback may delete the menu with its rows (for instance by clearing the scene).
    QPointer<Menu> alive(this);
    // Copied now because the row may be gone when the signal is emitted.
    const QString value = row->m_value;
    if (m_onSelect) {
        m_onSelect(this, row);
        if (alive)
            emit selectedChanged(value);
    } else if (row->m_onClick) {
        row->m_onClick(row);
    }
    if (alive)
        hide();
}

void Menu::prepMenu(QGraphicsView* view)
{
    // The widest row is found before any is resized, since resizing changes the widths being
    // compared.
    int width = m_minWidth;
    for (MenuItem* row : qAsConst(m_items))
        width = std::max(width, static_cast<int>(row->boundingRect().width()));
    for (MenuItem* row : qAsConst(m_items))
        row->setWidthHeight(width, m_itemHeight);
    const int viewHeight = view ? view->height() : 550;
    // A view 400 high gives a limit of 350; from 550 upwards it stays at 500.
    m_maxHeight = std::min(viewHeight - 50, 500);
}

void Menu::scrollBy(int delta)
{
    // Five rows allow offsets 0 to 4. The inner max keeps the upper bound at 0 for an empty menu.
    m_scrollOffset = std::clamp(m_scrollOffset + delta, 0, std::max(0, int(m_items.size()) - 1));
    for (MenuItem* row : qAsConst(m_items)) {
        if (row->parentItem() == this)
            row->hide();
    }
    // The first row always shows; each further one only while the rows above end within the limit.
    int y = 1;
    for (int i = m_scrollOffset; i < m_items.size(); ++i) {
        MenuItem* row = m_items.at(i);
        row->setParentItem(this);
        row->setPos(1, y);
        row->show();
        // With a limit of 80 and rows 30 high, y goes 1, 31, 61, 91: three rows show, the third
        // ending past the limit.
        y = static_cast<int>(y + row->boundingRect().height());
        if (y > m_maxHeight)
            break;
    }
}

QRectF Menu::boundingRect() const
{
    return QRectF(0, 0, 50, 200);
}

void Menu::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}
