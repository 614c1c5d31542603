/*
 * Declares a row that holds raw pointers to its menu and to the label, check mark and background
 * it is made up of. The three part pointers start out null and the size starts at zero. The inline
 * accessors only read these members: isChoosable() reports the enabled flag alone, whatever
 * callback is stored. The value and the callback are public, so code outside the row can read or
 * replace them.
 */
#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QString>

#include <functional>

class Menu;
class QGraphicsLabel;
class QGraphicsShape;

// One row of a Menu: background, check mark and label. A release on an enabled row chooses it.
class MenuItem : public QGraphicsItem
{
public:
    MenuItem(Menu& menu, QString label, QString value, bool enabled, std::function<void(MenuItem*)> onClick);

    void addCheckmark();
    void drawCheckmark(QColor color);
    void addLabel(QString text, bool enabled);

    void showCheckmark(bool show);
    void setWidthHeight(int width, int height);
    void setHighlight(bool on);

    static QRgb selectedColorFrom(unsigned int rgb);
    static QColor colorWithBrightness(double rgb, double brightness);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    bool isChoosable() const { return m_enabled; }
    // Hands out the pointer as it stands, so it is null while no label has been set; checkmark()
    // and background() work the same way.
    QGraphicsLabel* label() const { return m_pLabel; }
    QGraphicsShape* checkmark() const { return m_pCheckmark; }
    QGraphicsRectItem* background() const { return m_pBackground; }

    // The value handed to the callbacks: the value text, or the label when that is empty.
    QString m_value;
    std::function<void(MenuItem*)> m_onClick;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRgb baseColor() const;

    static constexpr int s_labelInset = 22;
    static constexpr int s_rightMargin = 10;

    QColor m_checkmarkColor = QColor(240, 240, 240, 255);
    Menu* m_pMenu;
    QGraphicsLabel* m_pLabel = nullptr;
    QGraphicsShape* m_pCheckmark = nullptr;
    QGraphicsRectItem* m_pBackground = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_enabled = true;
};
