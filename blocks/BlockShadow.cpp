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

    bool operator==(const ShadowKey& other) const
    {
        return outline == other.outline && painting == other.painting && scale == other.scale
               && subpixelX == other.subpixelX && subpixelY == other.subpixelY && fillAlpha == other.fillAlpha
               && lineAlpha == other.lineAlpha;
    }
};

uint qHash(const ShadowKey& key, uint seed = 0)
{
    const qint64 fields[] = {qint64(reinterpret_cast<quintptr>(key.painting)), key.scale, key.subpixelX,
                             key.subpixelY, key.fillAlpha, key.lineAlpha};
    return qHashRange(std::begin(fields), std::end(fields), qHash(key.outline, seed));
}

const int s_cacheKiB = 16 * 1024;
// A shadow picture wider or higher than this, in device pixels, is made for the part of the
// device it falls on only, and not kept.
const qreal s_largestPicture = 4096;
// How far beyond the device such a part reaches: the blur takes nothing visible from further.
const qreal s_blurMargin = 32;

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

QRectF BlockShadow::grown(const QRectF& rect)
{
    const qreal radius = blurRadius();
    return rect.united(rect.translated(offset()).adjusted(-radius, -radius, radius, radius));
}

// What Qt's drop shadow draws under the outline: the outline as painted into the device-pixel
// area, moved by the offset, its alpha blurred, then filled with the colour.
QImage BlockShadow::blurred(BaseShape& shape, const QRect& area, const QTransform& world)
{
    QImage source(area.size(), QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    {
        QPainter sourcePainter(&source);
        sourcePainter.setTransform(world * QTransform::fromTranslate(-area.x(), -area.y()));
        shape.paintOutline(&sourcePainter);
    }
    QImage moved(area.size(), QImage::Format_ARGB32_Premultiplied);
    moved.fill(Qt::transparent);
    {
        QPainter movedPainter(&moved);
        movedPainter.setCompositionMode(QPainter::CompositionMode_Source);
        movedPainter.drawImage(offset(), source);
    }
    QImage shadow(area.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter blurPainter(&shadow);
        qt_blurImage(&blurPainter, moved, blurRadius(), false, true);
    }
    QPainter colourPainter(&shadow);
    colourPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    colourPainter.fillRect(shadow.rect(), color());
    colourPainter.end();
    return shadow;
}

void BlockShadow::paint(QPainter* painter, BaseShape& shape)
{
    // As Qt's effect: in device pixels, over the outline's extent grown by the offset and the blur.
    const QTransform world = painter->worldTransform();
    const QRectF outline = world.mapRect(shape.boundingRect());
    QRectF reach = grown(outline);
    // Only what the device shows is made, and a margin around it from which the blur draws:
    // an outline far beyond the device casts nothing on it (nor could its pixels be counted in
    // ints), and a huge one only the part that shows.
    const QPaintDevice* device = painter->device();
    const QRectF shown = QRectF(0, 0, device->width(), device->height())
                             .adjusted(-s_blurMargin, -s_blurMargin, s_blurMargin, s_blurMargin);
    if (!reach.intersects(shown))
        return;
    const bool clipped = reach.width() > s_largestPicture || reach.height() > s_largestPicture;
    if (clipped)
        reach = reach.intersected(shown);
    const QRect area = reach.toAlignedRect();
    if (area.isEmpty())
        return;

    QImage picture;
    // Views are only moved and zoomed: only such pictures are kept.
    if (clipped || world.type() > QTransform::TxScale || world.m11() != world.m22() || world.m11() <= 0) {
        picture = blurred(shape, area, world);
    } else {
        const ShadowKey key{shape.outlineKey(),
                            &typeid(shape),
                            qRound64(world.m11() * 1e6),
                            eighths(outline.x()),
                            eighths(outline.y()),
                            shape.m_color.alpha(),
                            shape.m_lineColor.alpha()};
        if (const QImage* cached = pictures().object(key)) {
            picture = *cached;
        } else {
            // A black shadow is its alpha alone: kept in a quarter of the memory, drawn the same.
            picture = blurred(shape, area, world).convertToFormat(QImage::Format_Alpha8);
            // Shares the picture's data; a picture larger than the whole cache is just not kept.
            pictures().insert(key, new QImage(picture), qMax(1, int(picture.sizeInBytes() / 1024)));
        }
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawImage(area.topLeft(), picture);
    painter->restore();
}
