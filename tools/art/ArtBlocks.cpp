// Pictures of the block items.
#include "ArtCommon.h"
#include "ArtRegistry.h"

namespace {

// The drop-down arrow of menu slots: a small white triangle pointing down.
const bool s_menuIcon = registerArt("images/menu-icon.png", QSize(14, 8), [](QPainter& p, const QSize& s) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath arrow;
    arrow.moveTo(2, 1.5);
    arrow.lineTo(s.width() - 2, 1.5);
    arrow.lineTo(s.width() / 2.0, s.height() - 1);
    arrow.closeSubpath();
    p.drawPath(arrow);
});

} // namespace
