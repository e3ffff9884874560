#pragma once
#include <QList>
#include <QPointF>
#include <QSizeF>

namespace hestal::ui::map {

inline constexpr int kTileSize = 256;
inline constexpr int kMinZoom = 0;
inline constexpr int kMaxZoom = 19;
// Beyond these latitudes the projection runs off to infinity; positions are held inside them.
inline constexpr double kMaxLatitude = 85.0511287798066;

struct GeoPoint {
    double lat = 0;
    double lng = 0;
    friend bool operator==(const GeoPoint &, const GeoPoint &) = default;
};

// A south-west / north-east box of positions; empty until a point is added.
struct GeoBounds {
    double south = 0, west = 0, north = 0, east = 0;
    bool valid = false;

    void extend(const GeoPoint &p);
    [[nodiscard]] static GeoBounds of(const QList<GeoPoint> &points);
};

struct TileKey {
    int z = 0, x = 0, y = 0;
    friend bool operator==(const TileKey &, const TileKey &) = default;
};
[[nodiscard]] size_t qHash(const TileKey &key, size_t seed = 0) noexcept;

// The spherical Web-Mercator projection of slippy-map tiles. Positions map to the "unit world"
// (0,0 at 180°W / 85.05°N, 1,1 at 180°E / 85.05°S); at zoom z the world is 256·2^z pixels wide.
namespace mercator {

[[nodiscard]] QPointF toUnit(const GeoPoint &p);
[[nodiscard]] GeoPoint fromUnit(const QPointF &unit);
[[nodiscard]] double worldSize(int zoom);
[[nodiscard]] QPointF toWorld(const GeoPoint &p, int zoom);
[[nodiscard]] GeoPoint fromWorld(const QPointF &world, int zoom);
// The tile holding a position at a zoom (x and y kept inside the world).
[[nodiscard]] TileKey tileAt(const GeoPoint &p, int zoom);
// A tile's north-west corner.
[[nodiscard]] GeoPoint tileOrigin(const TileKey &key);
[[nodiscard]] GeoPoint clamp(const GeoPoint &p);

// The view that frames `bounds` in a view of `view` pixels with `padding` pixels left free on
// every side: the highest whole zoom at which the box fits, at most `maxZoom` (and at least
// kMinZoom), centred on the box's middle in projected space.
struct Framing {
    GeoPoint center;
    int zoom = 0;
};
[[nodiscard]] Framing fit(const GeoBounds &bounds, const QSizeF &view, double padding, int maxZoom);

} // namespace mercator

} // namespace hestal::ui::map
