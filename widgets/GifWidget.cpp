/*
 * Draws a QMovie's frames itself: each frameChanged asks for a repaint, and paintEvent fetches the
 * current frame and scales it.
 */
#include "widgets/GifWidget.h"

#include <QMovie>
#include <QPainter>

const char* const GifWidget::LoadingPicture = ":/images/res/images/loading.gif";

GifWidget::GifWidget(QWidget* parent)
    : QLabel(parent)
    , m_pMovie(new QMovie(QString::fromLatin1(LoadingPicture), QByteArray(), this))
{
    connect(m_pMovie, &QMovie::frameChanged, this, &GifWidget::onFrameChanged);
}

void GifWidget::onFrameChanged(int)
{
    update();
}

void GifWidget::paintEvent(QPaintEvent*)
{
    const QPixmap frame = m_pMovie->currentPixmap();
    if (frame.isNull())
        return;
    // As large as the widget allows, in its own proportions, in the middle.
    QRect target(QPoint(0, 0), frame.size().scaled(size(), Qt::KeepAspectRatio));
    // A 100 x 50 frame in a 200 x 200 widget is drawn at 200 x 100, with 50 pixels free above and
    // below.
    target.moveCenter(rect().center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, frame, frame.rect());
}
