#pragma once

#include <QGraphicsObject>
#include <QList>
#include <QString>

#include <functional>

class MenuItem;
class QGraphicsView;

// A pop-up menu living inside a graphics scene: a column of rows in one base colour with a drop
// shadow. A choice goes to the menu's callback when it has one, otherwise to the row's own.
// A menu is shown once and hidden on a choice or by removeMenusFrom(); the scene owns it then.
class Menu : public QGraphicsObject
{
    Q_OBJECT
public:
    Menu(std::function<void(Menu*, MenuItem*)> onSelect, QString title, int baseColor, int itemHeight);
    ~Menu() override;

    void addItem(QString label, QString value = QString(), std::function<void(MenuItem*)> onClick = nullptr,
                 bool enabled = true, bool checked = false);
    void addLine();

    void showOnStage(QGraphicsView* view, int x, int y);
    // Hides every open menu, except right after a menu was shown: then it only clears that mark.
    static void removeMenusFrom(QGraphicsView* view);

    int itemIndex(MenuItem* row) const;
    void selected(MenuItem* row);

    void prepMenu(QGraphicsView* view);
    void scrollBy(int delta);

    QString title() const { return m_title; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    int m_baseColor;  // a QRgb; its alpha byte is ignored
    int m_itemHeight; // least height of a row

    // Set when a menu has just been shown, so that the release that opened it keeps it open.
    static bool menuJustCreated;

signals:
    void selectedChanged(QString name);

private:
    std::function<void(Menu*, MenuItem*)> m_onSelect;
    QString m_title;
    int m_minWidth = 20;
    QList<MenuItem*> m_items;
    int m_scrollOffset = 0;
    int m_maxHeight = 500;
};

// Every menu constructed and not yet destroyed, in order of construction.
extern QList<Menu*> g_menus;
