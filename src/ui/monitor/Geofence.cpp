/*
 * Tests positions against the farm boundary polygon and converts that boundary between vertex
 * lists and JSON. `BoundaryFile` reads and writes it under one key of a key-value file. Any
 * malformed stored value is rejected as a whole, never in part.
 */
#include "ui/monitor/Geofence.h"

#include "core/state/KeyValueFile.h"

#include <QJsonObject>
#include <cmath>

namespace hestal::ui::monitor {

bool isInside(const QVector<map::GeoPoint> &boundary, double lat, double lng)
{
    const qsizetype n = boundary.size();
    // A line or a single point encloses nothing, so no boundary is in force and nothing is treated
    // as a breach.
    if (n < kMinBoundaryVertices)
        return true;
    bool inside = false;
    // `j` trails `i` and starts at the last vertex, so the closing edge from last to first is
    // tested too.
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const map::GeoPoint &vi = boundary[i];
        const map::GeoPoint &vj = boundary[j];
        // The edge counts only if it straddles the position's latitude. That also keeps `vj.lat -
        // vi.lat` from being zero in the division. Each crossing east of the position flips
        // `inside`.
        if ((vi.lat > lat) != (vj.lat > lat) &&
            lng < (vj.lng - vi.lng) * (lat - vi.lat) / (vj.lat - vi.lat) + vi.lng)
            inside = !inside;
    }
    return inside;
}

bool hasPosition(const SensorFrame &frame)
{
    // A coordinate of exactly zero is taken as "no fix".
    return frame.latitude != 0.0 && frame.longitude != 0.0 && std::isfinite(frame.latitude) &&
           std::isfinite(frame.longitude);
}

QVector<map::GeoPoint> boundaryFromJson(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    QVector<map::GeoPoint> boundary;
    for (const QJsonValue vertex : value.toArray()) {
        // `toObject()` on a non-object gives an empty object, so these lookups are harmless before
        // the `isObject` check below.
        const QJsonValue lat = vertex.toObject().value(QLatin1String("lat"));
        const QJsonValue lng = vertex.toObject().value(QLatin1String("lng"));
        if (!vertex.isObject() || !lat.isDouble() || !lng.isDouble())
            return {};
        const map::GeoPoint p{lat.toDouble(), lng.toDouble()};
        // Written negated so NaN, which fails every comparison, is rejected too.
        if (!(std::abs(p.lat) <= 90.0) || !(std::abs(p.lng) <= 180.0))
            return {};
        boundary << p;
    }
    return boundary;
}

QJsonArray boundaryToJson(const QVector<map::GeoPoint> &boundary)
{
    QJsonArray out;
    for (const map::GeoPoint &p : boundary)
        out.append(QJsonObject{{QStringLiteral("lat"), p.lat}, {QStringLiteral("lng"), p.lng}});
    return out;
}

map::GeoPoint boundaryCentre(const QVector<map::GeoPoint> &boundary)
{
    map::GeoPoint c;
    // An empty boundary gives the default-constructed point.
    if (boundary.isEmpty())
        return c;
    for (const map::GeoPoint &p : boundary) {
        c.lat += p.lat;
        c.lng += p.lng;
    }
    c.lat /= double(boundary.size());
    c.lng /= double(boundary.size());
    return c;
}

QVector<map::GeoPoint> BoundaryFile::load() const
{
    KeyValueFile file(m_path);
    return boundaryFromJson(file.get(QLatin1String(kKey)));
}

bool BoundaryFile::save(const QVector<map::GeoPoint> &boundary) const
{
    KeyValueFile file(m_path);
    file.set(QLatin1String(kKey), boundaryToJson(boundary));
    // The save result is returned so callers can tell the user the boundary was not kept.
    return file.save();
}

} // namespace hestal::ui::monitor
