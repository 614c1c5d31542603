#pragma once

#include <QColor>
#include <QGraphicsView>
#include <QTransform>
#include <QString>

class Block;
class QGraphicsItem;
class QPixmap;
class QWidget;

// The hidden view in which blocks are rendered into images; one per process, made on first use.
class BlockRanderView : public QGraphicsView
{
    Q_OBJECT
public:
    BlockRanderView();
};

// Static helpers shared by several widgets: block images for the drag overlay and style sheets of
// picture buttons.
class QWidgetUtils
{
public:
    // A new image (the caller's) of the block under the view transformation: as large as the
    // scaled available screen plus 10 pixels each way, transparent but for the block, whose origin
    // lies at (5, 5). The block leaves whatever scene it was in and is in none afterwards.
    static QPixmap* readBlockPixmap2(Block* block, QTransform matrix);
    // The size of those images for an available screen of that size.
    static QSize blockPixmapSize(QSize screen, const QTransform& matrix);

    // Border images of a push button, addressed by its object name: normal, hover and pressed.
    static QString ButtonIconStyleSheet(QString objectName, QString normal, QString hover, QString pressed);
    // Gives the button that sheet; its hover and pressed pictures are decoded when first needed.
    static void setButtonIconStyleSheet(QWidget* button, QString normal, QString hover, QString pressed);

    static void setBackgroundColor(QWidget* widget, QColor color);
    static void setTextColor(QWidget* widget, QColor color);
    // What the view shows where the item lies, as large as the item's bounding rectangle.
    static QPixmap* readPixmap(QGraphicsItem* item, QGraphicsView* view);
    // The same, as large as the available screen.
    static QPixmap* readBlockPixmap(Block* block, QGraphicsView* view);
};
