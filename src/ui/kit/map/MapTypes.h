#pragma once
#include "ui/kit/map/WebMercator.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

namespace hestal::ui::map {

// How a marker is drawn: the standard pin, an image inside a round translucent badge, or a
// coloured round badge holding a symbol (a short text such as an emoji).
enum class MarkerStyle { Pin, Image, Badge };

struct MapMarker {
    QString id;
    GeoPoint pos;
    MarkerStyle style = MarkerStyle::Pin;
    QString image;  // Image: a picture path (see Pictures)
    QColor color;   // Badge: fill; Pin: none means the theme's accent
    QString symbol; // Badge: drawn in the middle
    bool pulse = false;
    // Pop-up content; a marker with none of label, description and metadata has no pop-up.
    QString label;
    QString description;
    QList<QPair<QString, QString>> metadata;
    QString link; // target of the pop-up's "Voir Détails" button; none without it
    // Shown on hover (rich text); none without it.
    QString tooltip;
    // Drawn beside the marker at all times; none without it.
    QString permanentLabel;

    [[nodiscard]] bool hasPopup() const
    {
        return !label.isEmpty() || !description.isEmpty() || !metadata.isEmpty();
    }
};

struct MapPolygon {
    QVector<GeoPoint> vertices;
    QColor color;
    double weight = 2;
    double fillOpacity = 0.12;
    QVector<qreal> dashes; // in units of the line width; solid when empty
    bool closed = true;    // false: an open line through the vertices
    bool vertexDots = false;
};

// What the map frames: all markers ("fit") or one position ("center", at `zoom`, or at the
// current zoom without one). It is applied by setViewport and, unless `keepView`, again whenever
// the markers change; with `keepView` new markers leave the view where it is (the centre and zoom
// the user panned to).
struct MapViewport {
    enum class Mode { Fit, Center };
    // Fit frames the markers only, or with All also the polygons and the draggable pin.
    enum class Target { Markers, All };
    Mode mode = Mode::Fit;
    Target target = Target::Markers;
    GeoPoint center{36.7525, 3.0419};
    std::optional<int> zoom;
    int padding = 40;
    int maxZoom = 15;
    bool keepView = false;
};

} // namespace hestal::ui::map
