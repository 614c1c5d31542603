// Main window frame pictures.
#include "ArtCommon.h"
#include "ArtRegistry.h"

namespace {

const bool s_frameBackground = registerArt("images/frame_background.png", QSize(64, 64), [](QPainter& p, const QSize& s) {
    art::verticalGradient(p, QRectF(QPointF(0, 0), s), QColor(236, 242, 248), QColor(222, 231, 241));
});

const bool s_scratchIcon = registerArt("images/scratch-icon.png", QSize(256, 256), [](QPainter& p, const QSize& s) {
    // Drawn on a 128-unit grid.
    p.scale(s.width() / 128.0, s.height() / 128.0);
    const QRectF r(0, 0, 128, 128);
    art::verticalGradient(p, r.adjusted(4, 4, -4, -4), art::kBlue, art::kDarkBlue, 28);
    // A stacked pair of blocks, the tab of the upper one over the notch of the lower one: the
    // mark of a block editor. Both in white, nothing painted between them.
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    QPainterPath upper;
    upper.addRoundedRect(QRectF(30, 36, 68, 24), 6, 6);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(42, 54, 16, 10), 3, 3);
    QPainterPath lower;
    lower.addRoundedRect(QRectF(30, 68, 68, 24), 6, 6);
    QPainterPath notch;
    notch.addRoundedRect(QRectF(40, 62, 20, 12), 3, 3);
    p.drawPath(upper.united(tab));
    p.drawPath(lower.subtracted(notch));
});

} // namespace
