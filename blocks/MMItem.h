#pragma once

#include <QBrush>
#include <QColor>
#include <QGraphicsObject>
#include <QPen>
#include <QString>

class QGraphicsImage;
class QGraphicsLabel;

// One tile of the multi-select port row: the port's picture over its label, yellow while the port
// is checked and grey otherwise. A press toggles it.
class MMItem : public QGraphicsObject
{
    Q_OBJECT
public:
    static const QColor CheckedColor;
    static const QColor UncheckedColor;

    MMItem(QString label, QString imagePath, QGraphicsItem* parent);

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    void setColor(QColor color);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QGraphicsImage* m_image = nullptr;
    QGraphicsLabel* m_label = nullptr;
    QPen m_pen;
    QBrush m_brush;
    bool m_checked = false;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QSizeF m_size;
};
