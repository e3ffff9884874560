#pragma once
#include "ui/kit/map/MapTypes.h"

#include <QPixmap>
#include <QPoint>

namespace hestal::ui::map {

// The drawn look of markers. Each look is drawn once into a pixmap and kept, so a frame with
// thousands of markers only copies pixmaps.
class MarkerArt {
public:
    static constexpr int kBadgeSize = 32;
    static constexpr int kPinWidth = 26;
    static constexpr int kPinHeight = 38;

    // The marker's pixmap and the offset of its anchor (the map position) inside it.
    struct Sprite {
        QPixmap pixmap;
        QPoint anchor;
    };
    [[nodiscard]] static Sprite sprite(const MapMarker &marker, const QColor &pinColor, qreal dpr);
    [[nodiscard]] static Sprite pin(const QColor &color, qreal dpr);
    // The fading ring around a pulsing marker at `step` of `steps` (0 = smallest and most opaque),
    // anchored at its centre. Drawn once per colour and step: an antialiased translucent disc is
    // the costliest thing on the map, and hundreds of alerts may pulse at once.
    [[nodiscard]] static Sprite pulseRing(const QColor &color, int step, int steps, qreal dpr);
    // The area a marker covers, relative to its anchor (hit tests and culling).
    [[nodiscard]] static QRect extent(MarkerStyle style);
};

} // namespace hestal::ui::map
