#pragma once
// The farm boundary: the even-odd inside test, and the boundary kept under `farm_boundary` in
// ruvana.json as a list of {"lat", "lng"} objects.
#include "core/collar/SensorFrame.h"
#include "ui/kit/map/WebMercator.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QVector>

namespace hestal::ui::monitor {

// A boundary is in force with 3 vertices or more.
inline constexpr int kMinBoundaryVertices = 3;

// Even-odd ray casting with latitude as the vertical and longitude as the horizontal axis. With
// fewer than 3 vertices every position is inside.
[[nodiscard]] bool isInside(const QVector<map::GeoPoint> &boundary, double lat, double lng);

// A reading the map can place: latitude and longitude both non-zero.
[[nodiscard]] bool hasPosition(const SensorFrame &frame);

// The stored value read back: a list of objects whose "lat" and "lng" are numbers within ±90 and
// ±180. Anything else (not a list, a vertex not an object, a member missing, not a number or out
// of range) is no boundary at all.
[[nodiscard]] QVector<map::GeoPoint> boundaryFromJson(const QJsonValue &value);
[[nodiscard]] QJsonArray boundaryToJson(const QVector<map::GeoPoint> &boundary);

// Mean of the vertices' latitudes and longitudes.
[[nodiscard]] map::GeoPoint boundaryCentre(const QVector<map::GeoPoint> &boundary);

// ruvana.json at `path`: reads give an empty boundary on any failure; writes report failure.
class BoundaryFile {
public:
    explicit BoundaryFile(QString path) : m_path(std::move(path)) {}
    [[nodiscard]] QVector<map::GeoPoint> load() const;
    bool save(const QVector<map::GeoPoint> &boundary) const;

    static constexpr char kKey[] = "farm_boundary";

private:
    QString m_path;
};

} // namespace hestal::ui::monitor
