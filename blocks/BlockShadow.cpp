#include "blocks/BlockShadow.h"

#include "blocks/BaseShape.h"

#include <QCache>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <iterator>
#include <typeinfo>

QT_BEGIN_NAMESPACE
// The blur behind Qt's own drop shadow; exported by QtWidgets, though in no public header.
Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed = 0);
QT_END_NAMESPACE

namespace {

// What a shadow picture depends on: the outline and how it is painted, the zoom, and where the
// outline falls between device pixels (in eighths).
struct ShadowKey
{
    BaseShape::OutlineKey outline;
    const std::type_info* painting;
    qint64 scale; // in millionths
    int subpixelX;
    int subpixelY;
    int fillAlpha;
    int lineAlpha;
    // The shadow's own settings: offset and radius in millionths, colour.
    qint64 offsetX;
    qint64 offsetY;
    qint64 radius;
    QRgb color;

    bool operator==(const ShadowKey& other) const
    {
        return outline == other.outline && painting == other.painting && scale == other.scale
               && subpixelX == other.subpixelX && subpixelY == other.subpixelY && fillAlpha == other.fillAlpha
               && lineAlpha == other.lineAlpha && offsetX == other.offsetX && offsetY == other.offsetY
               && radius == other.radius && color == other.color;
    }
};

uint qHash(const ShadowKey& key, uint seed = 0)
{
    const qint64 fields[] = {qint64(reinterpret_cast<quintptr>(key.painting)), key.scale, key.subpixelX,
                             key.subpixelY, key.fillAlpha, key.lineAlpha, key.offsetX, key.offsetY, key.radius,
                             qint64(key.color)};
    return qHashRange(std::begin(fields), std::end(fields), qHash(key.outline, seed));
}

const int s_cacheKiB = 16 * 1024;

QCache<ShadowKey, QImage>& pictures()
{
    static QCache<ShadowKey, QImage> s_pictures(s_cacheKiB);
    return s_pictures;
}

int eighths(qreal value)
{
    return qRound((value - std::floor(value)) * 8) % 8;
}

} // namespace

BlockShadow::BlockShadow(BaseShape* shape)
    : m_shape(shape)
{
}

void BlockShadow::setOffset(qreal dx, qreal dy)
{
    if (m_offset == QPointF(dx, dy))
        return;
    m_offset = QPointF(dx, dy);
    updateBoundingRect();
}

void BlockShadow::setBlurRadius(qreal radius)
{
    if (qFuzzyCompare(m_blurRadius, radius))
        return;
    m_blurRadius = radius;
    updateBoundingRect();
}

void BlockShadow::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QRectF BlockShadow::boundingRectFor(const QRectF& rect) const
{
    return rect.united(rect.translated(m_offset).adjusted(-m_blurRadius, -m_blurRadius, m_blurRadius, m_blurRadius));
}

// What Qt's drop shadow draws under the outline: the outline as painted into the device-pixel
// area, moved by the offset, its alpha blurred, then filled with the colour.
QImage BlockShadow::blurredShadow(const QRect& area, const QTransform& world) const
{
    QImage source(area.size(), QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    {
        QPainter sourcePainter(&source);
        sourcePainter.setTransform(world * QTransform::fromTranslate(-area.x(), -area.y()));
        m_shape->paintOutline(&sourcePainter);
    }
    QImage moved(area.size(), QImage::Format_ARGB32_Premultiplied);
    moved.fill(Qt::transparent);
    {
        QPainter movedPainter(&moved);
        movedPainter.setCompositionMode(QPainter::CompositionMode_Source);
        movedPainter.drawImage(m_offset, source);
    }
    QImage shadow(area.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter blurPainter(&shadow);
        qt_blurImage(&blurPainter, moved, m_blurRadius, false, true);
    }
    QPainter colourPainter(&shadow);
    colourPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    colourPainter.fillRect(shadow.rect(), m_color);
    colourPainter.end();
    return shadow;
}

void BlockShadow::draw(QPainter* painter)
{
    if (m_blurRadius <= 0 && m_offset.isNull()) {
        drawSource(painter);
        return;
    }
    // As Qt's effect: in device pixels, over the outline's extent grown by the offset and the blur.
    const QTransform world = painter->worldTransform();
    const QRectF outline = world.mapRect(m_shape->boundingRect());
    const QRect area = boundingRectFor(outline).toAlignedRect();
    if (area.isEmpty()) {
        drawSource(painter);
        return;
    }

    QImage picture;
    // Views are only moved and zoomed: only such pictures are kept.
    if (world.type() > QTransform::TxScale || world.m11() != world.m22() || world.m11() <= 0) {
        picture = blurredShadow(area, world);
    } else {
        const ShadowKey key{m_shape->outlineKey(),
                            &typeid(*m_shape),
                            qRound64(world.m11() * 1e6),
                            eighths(outline.x()),
                            eighths(outline.y()),
                            m_shape->m_color.alpha(),
                            m_shape->m_lineColor.alpha(),
                            qRound64(m_offset.x() * 1e6),
                            qRound64(m_offset.y() * 1e6),
                            qRound64(m_blurRadius * 1e6),
                            m_color.rgba()};
        if (const QImage* cached = pictures().object(key)) {
            picture = *cached;
        } else {
            picture = blurredShadow(area, world);
            // A black shadow is its alpha alone: kept in a quarter of the memory, drawn the same.
            if (m_color.red() == 0 && m_color.green() == 0 && m_color.blue() == 0)
                picture = picture.convertToFormat(QImage::Format_Alpha8);
            // Shares the picture's data; a picture larger than the whole cache is just not kept.
            pictures().insert(key, new QImage(picture), qMax(1, int(picture.sizeInBytes() / 1024)));
        }
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawImage(area.topLeft(), picture);
    painter->restore();
    drawSource(painter);
}
