// Pictures of the multi-select port row.
#include "ArtCommon.h"
#include "ArtRegistry.h"

namespace {

// A motor port seen from the front: a blue housing around a light socket with its contact pins.
const bool s_port = registerArt("images/port.png", QSize(32, 32), [](QPainter& p, const QSize& s) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF housing = QRectF(QPointF(0, 0), s).adjusted(3, 3, -3, -3);
    art::verticalGradient(p, housing, art::kBlue, art::kDarkBlue, 5);

    const QRectF socket = housing.adjusted(5, 7, -5, -5);
    p.setPen(Qt::NoPen);
    p.setBrush(art::kPanel);
    p.drawRoundedRect(socket, 2.5, 2.5);
    // The key notch on top tells which way the plug goes in.
    p.drawRect(QRectF(socket.center().x() - 3, housing.top() + 3, 6, 4));

    p.setBrush(art::kInk);
    const qreal pinWidth = 2.5;
    const qreal pinGap = 2;
    const qreal firstPinX = socket.center().x() - (3 * pinWidth + 2 * pinGap) / 2;
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(firstPinX + i * (pinWidth + pinGap), socket.center().y() - 2, pinWidth, 5), 1, 1);
});

} // namespace
