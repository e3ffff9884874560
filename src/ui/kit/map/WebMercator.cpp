/*
 * Implements the map geometry: growing a lat/lng box, hashing tile keys, and Web-Mercator
 * conversions between positions, the unit square, world pixels at a zoom and tile indices. toUnit
 * clamps its input and fromUnit its output, so toWorld, tileAt and fit never feed tan or sinh a
 * position past the cut-off latitude or beyond ±180°. fit() picks its zoom from toUnit spans
 * measured against worldSize.
 */
#include "ui/kit/map/WebMercator.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace hestal::ui::map {

void GeoBounds::extend(const GeoPoint &p)
{
    // The first point sets all four edges, so the box never widens from the default zeros.
    if (!valid) {
        south = north = p.lat;
        west = east = p.lng;
        valid = true;
        return;
    }
    south = std::min(south, p.lat);
    north = std::max(north, p.lat);
    west = std::min(west, p.lng);
    east = std::max(east, p.lng);
}

GeoBounds GeoBounds::of(const QList<GeoPoint> &points)
{
    GeoBounds b;
    for (const GeoPoint &p : points)
        b.extend(p);
    return b;
}

size_t qHash(const TileKey &key, size_t seed) noexcept
{
    return ::qHashMulti(seed, key.z, key.x, key.y);
}

namespace mercator {

GeoPoint clamp(const GeoPoint &p)
{
    return {std::clamp(p.lat, -kMaxLatitude, kMaxLatitude), std::clamp(p.lng, -180.0, 180.0)};
}

QPointF toUnit(const GeoPoint &p)
{
    const GeoPoint c = clamp(p);
    const double latRad = c.lat * std::numbers::pi / 180.0;
    const double x = (c.lng + 180.0) / 360.0;
    // Example: latitude 0 gives tan 0 = 0, so y = 0.5; at kMaxLatitude asinh(tan) reaches about π,
    // giving y near 0.
    const double y = (1.0 - std::asinh(std::tan(latRad)) / std::numbers::pi) / 2.0;
    return {x, y};
}

GeoPoint fromUnit(const QPointF &unit)
{
    const double lng = unit.x() * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * unit.y());
    const double lat = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return clamp({lat, lng});
}

double worldSize(int zoom)
{
    return kTileSize * std::ldexp(1.0, zoom);
}

QPointF toWorld(const GeoPoint &p, int zoom)
{
    return toUnit(p) * worldSize(zoom);
}

GeoPoint fromWorld(const QPointF &world, int zoom)
{
    return fromUnit(world / worldSize(zoom));
}

TileKey tileAt(const GeoPoint &p, int zoom)
{
    // Example: zoom 2 gives n = 4, and a unit x of 1.0 (180°E) floors to 4 and is clamped to the
    // last column, 3.
    const int n = 1 << zoom;
    const QPointF u = toUnit(p);
    return {zoom, std::clamp(int(std::floor(u.x() * n)), 0, n - 1),
            std::clamp(int(std::floor(u.y() * n)), 0, n - 1)};
}

GeoPoint tileOrigin(const TileKey &key)
{
    const double n = std::ldexp(1.0, key.z);
    return fromUnit(QPointF(key.x / n, key.y / n));
}

Framing fit(const GeoBounds &bounds, const QSizeF &view, double padding, int maxZoom)
{
    const int top = std::clamp(maxZoom, kMinZoom, kMaxZoom);
    const QPointF nw = toUnit({bounds.north, bounds.west});
    const QPointF se = toUnit({bounds.south, bounds.east});
    const QPointF middle = (nw + se) / 2.0;
    const double spanX = se.x() - nw.x();
    const double spanY = se.y() - nw.y();
    // At least one pixel of room, so padding wider than the view still leaves a positive target.
    const double roomX = std::max(1.0, view.width() - 2 * padding);
    const double roomY = std::max(1.0, view.height() - 2 * padding);
    int zoom = top;
    // The highest zoom at which both spans fit the room; a single point fits at any zoom.
    while (zoom > kMinZoom && (spanX * worldSize(zoom) > roomX || spanY * worldSize(zoom) > roomY))
        --zoom;
    return {fromUnit(middle), zoom};
}

} // namespace mercator

} // namespace hestal::ui::map
