#pragma once

#include <QGraphicsObject>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class QGraphicsLabel;
class QGraphicsShape;
class QPainterPath;
class QTimer;

// A speech bubble over an item of a script canvas: a shaded rounded box with a text and an
// arrow at its bottom edge. Shown one at a time through showToolTip; gone after 4 seconds.
class ToolTipView : public QGraphicsObject
{
    Q_OBJECT
public:
    static const int LifetimeMs = 4000;

    ToolTipView(QString text, bool arrowLeft, QGraphicsItem* parent);
    ~ToolTipView() override;

    void setText(const QString& text);

    static void showToolTip(QString text, QGraphicsItem* target);
    static void hideAll();

    // Size of the bubble around a label of the given extent: margins of 8 on three sides and 8
    // plus the 5-unit arrow below.
    static QSize sizeForLabel(const QRectF& labelRect);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    int bubbleWidth() const { return m_width; }
    int bubbleHeight() const { return m_height; }
    // The outline as built by updateShape, in the bubble's coordinates.
    const QPainterPath& outline() const;
    QTimer* timer() const { return m_pTimer; }

    static QList<ToolTipView*> m_toolTips;

private slots:
    void onTimeout();

private:
    void updateShape();
    void drawBottom(QPainterPath& path) const;
    void drawArrow(QPainterPath& path, QPoint farBase, QPoint nearBase) const;
    void curve(QPainterPath& path, int x1, int y1, int x2, int y2, double factor) const;

    QGraphicsShape* m_pShape = nullptr;
    QGraphicsLabel* m_pLabel = nullptr;
    int m_width = -1;
    int m_height = -1;
    bool m_arrowLeft;
    QTimer* m_pTimer = nullptr;
};
