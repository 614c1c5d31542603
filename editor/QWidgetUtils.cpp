/*
 * Renders blocks into pixmaps and sets the colours and button pictures of widgets. Images for the
 * drag overlay are made in a hidden view with a scene of its own: the block is put in that scene,
 * painted and taken out again. The other two image functions paint a part of what a given view
 * already shows. Each function that returns a pixmap pointer allocates the pixmap and leaves it to
 * the caller to delete.
 */
#include "editor/QWidgetUtils.h"

#include "core/Log.h"
#include "core/LogCategories.h"
#include "blocks/Block.h"
#include "widgets/DeferredStyleSheet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

QString now()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

QSize availableScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the default QSize is returned, which is -1 each way and not 0.
    return screen ? screen->availableSize() : QSize();
}

// The margin around the block's origin in a rendered image.
const int s_margin = 5;

// The render view goes with the application object: a widget must not outlive it.
BlockRanderView* createRenderView()
{
    auto* view = new BlockRanderView();
    // qAddPostRoutine takes a plain function, so the lambda cannot capture the view and reaches it
    // through this static.
    static BlockRanderView* s_view = view;
    qAddPostRoutine([] {
        // A view does not own its scene, so the scene is deleted separately, and first, while the
        // view can still name it.
        delete s_view->scene();
        delete s_view;
    });
    return view;
}

} // namespace

BlockRanderView::BlockRanderView()
{
    setScene(new QGraphicsScene());
    // A fixed rectangle keeps the view's mapping the same from block to block; left unset, the
    // scene's rectangle would grow with the items added.
    scene()->setSceneRect(0, 0, 1000, 1000);
    setGeometry(0, 0, 1000, 1000);
}

QPixmap* QWidgetUtils::readBlockPixmap2(Block* block, QTransform matrix)
{
    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral(" QWidgetUtils readBlockPixmap2  begin: %1").arg(now()));
    static BlockRanderView& randerView = *createRenderView();

    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("  readBlockPixmap2 randerView.hide  begin: %1").arg(now()));
    randerView.hide();
    // The view is shared, so the transformation left by the previous call has to be replaced.
    randerView.setTransform(matrix);

    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("  readBlockPixmap2 blockRect().size  begin: %1").arg(now()));
    const QSize screen = availableScreenSize();
    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("  readBlockPixmap2 blockRect().size  end: %1").arg(now()));
    const QSize size = blockPixmapSize(screen, matrix);
    const int width = size.width();
    const int height = size.height();

    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("readBlockPixmap2 new QPixmap begin: %1").arg(now()));
    auto* pixmap = new QPixmap(size);

    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("readBlockPixmap2 pixmap->fill begin: %1").arg(now()));
    // A new pixmap has undefined content, so it is cleared before painting.
    pixmap->fill(QColor(0, 0, 0, 0));

    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("readBlockPixmap2 new QPainter begin: %1").arg(now()));
    QPainter painter(pixmap);
    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("readBlockPixmap2 new QPainter end: %1").arg(now()));

    randerView.scene()->addItem(block);
    // Read after addItem: the block is then a top-level item, so its pos() is a scene position.
    const QPoint origin = randerView.mapFromScene(block->pos());

    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("readBlockPixmap2 randerView.render begin: %1").arg(now()));
    // Source and target have the same size, so nothing is scaled. With the origin at (120, 80) the
    // source starts at (115, 75), which puts the origin at (5, 5) in the image.
    randerView.render(&painter, QRectF(0, 0, width, height),
                      QRect(origin.x() - s_margin, origin.y() - s_margin, width, height), Qt::KeepAspectRatio);
    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("readBlockPixmap2 randerView.render end: %1").arg(now()));

    // Leaves the shared scene empty for the next call and gives the block back to the caller.
    randerView.scene()->removeItem(block);
    painter.end();
    return pixmap;
}

// A 1920 x 1040 screen at scale 0.5 gives 960 x 520, and with the margin on both sides 970 x 530.
QSize QWidgetUtils::blockPixmapSize(QSize screen, const QTransform& matrix)
{
    const QPointF scaled = matrix.map(QPointF(screen.width(), screen.height()));
    return QSize(static_cast<int>(scaled.x() + 2.0 * s_margin), static_cast<int>(scaled.y() + 2.0 * s_margin));
}

// The four-argument arg() fills the markers in one pass, so a percent sign inside a path is not
// taken for a marker.
QString QWidgetUtils::ButtonIconStyleSheet(QString objectName, QString normal, QString hover, QString pressed)
{
    return QStringLiteral("QPushButton#%4{border-image: url(%1);} QPushButton#%4:hover{border-image: url(%2);} "
                          "QPushButton#%4:pressed{border-image: url(%3);}")
        .arg(normal, hover, pressed, objectName);
}

void QWidgetUtils::setButtonIconStyleSheet(QWidget* button, QString normal, QString hover, QString pressed)
{
    // The selectors use the object name, so it has to be set before this call.
    const QString name = button->objectName();
    DeferredStyleSheet::apply(button, QStringLiteral("QPushButton#%2{border-image: url(%1);}").arg(normal, name),
                              ButtonIconStyleSheet(name, normal, hover, pressed));
}

void QWidgetUtils::setBackgroundColor(QWidget* widget, QColor color)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(color));
    // A plain widget paints its Window brush only with this switched on.
    widget->setAutoFillBackground(true);
    widget->setPalette(palette);
}

void QWidgetUtils::setTextColor(QWidget* widget, QColor color)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(color));
    widget->setPalette(palette);
}

// The item's pos() is used as a scene position, so the item should be top-level or have its parent
// at the scene's origin. The empty target rectangle makes the view fill the whole pixmap.
QPixmap* QWidgetUtils::readPixmap(QGraphicsItem* item, QGraphicsView* view)
{
    const QRectF bounds = item->boundingRect();
    auto* pixmap = new QPixmap(static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
    pixmap->fill(Qt::transparent);
    QPainter painter(pixmap);
    const QPoint topLeft = view->mapFromScene(item->pos());
    view->render(&painter, QRectF(), QRect(topLeft, pixmap->size()));
    return pixmap;
}

// Whatever else the view shows within that area is in the picture too.
QPixmap* QWidgetUtils::readBlockPixmap(Block* block, QGraphicsView* view)
{
    auto* pixmap = new QPixmap(availableScreenSize());
    pixmap->fill(Qt::transparent);
    QPainter painter(pixmap);
    const QPoint topLeft = view->mapFromScene(block->pos());
    view->render(&painter, QRectF(), QRect(topLeft, pixmap->size()));
    return pixmap;
}
