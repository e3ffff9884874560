// GeoMap's drawing: background grid, tiles, polygons, markers, pin and attribution.
#include "ui/kit/Theme.h"
#include "ui/kit/map/GeoMap.h"
#include "ui/kit/map/TileProvider.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace hestal::ui::map {

namespace {

// The grid step in degrees: the smallest of these that leaves lines at least 64 pixels apart.
double gridStep(int zoom)
{
    // Candidates run from fine to coarse, so the first whose spacing reaches 64 pixels wins: with
    // a world 4096 pixels wide a degree is about 11.4 pixels, 5 gives about 57 and fails, and 10
    // gives about 114 and is chosen.
    static constexpr double steps[] = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,
                                       0.5,    1,     2,     5,     10,   20,   30,   45,  90};
    const double pxPerDegree = mercator::worldSize(zoom) / 360.0;
    for (double s : steps)
        if (s * pxPerDegree >= 64)
            return s;
    return 90;
}

} // namespace

// Layers are painted back to front, each over the last: background and grid, tiles, then shapes,
// markers and the attribution. Antialiasing is switched on only after the tiles, so tile images
// are drawn without it.
void GeoMap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPointF origin = topLeftWorld();
    paintGrid(p);
    paintTiles(p, origin);
    p.setRenderHint(QPainter::Antialiasing);
    paintPolygons(p);
    paintMarkers(p, origin);
    paintAttribution(p);
}

void GeoMap::paintGrid(QPainter &p) const
{
    const Palette &pal = Theme::current();
    p.fillRect(rect(), pal.surfaceAlt);
    p.setPen(QPen(pal.border, 1));
    const double step = gridStep(m_zoom);
    const GeoPoint nw = toGeo(QPointF(0, 0));
    const GeoPoint se = toGeo(QPointF(width(), height()));
    // Starts at the first multiple of the step at or east of the left edge: with step 0.5 and a
    // left edge at 3.2, ceil(6.4) is 7, so the first line is at 3.5.
    for (double lng = std::ceil(nw.lng / step) * step; lng <= se.lng; lng += step) {
        // The centre latitude is only there to project; in Web Mercator the x of a longitude does
        // not depend on latitude.
        const int x = int(std::floor(toScreen({m_center.lat, lng}).x()));
        p.drawLine(x, 0, x, height());
    }
    for (double lat = std::ceil(se.lat / step) * step; lat <= nw.lat; lat += step) {
        const int y = int(std::floor(toScreen({lat, m_center.lng}).y()));
        p.drawLine(0, y, width(), y);
    }
}

void GeoMap::paintTiles(QPainter &p, const QPointF &origin)
{
    if (!m_provider)
        return;
    const int n = 1 << m_zoom;
    // Columns are not clamped, so they may be negative or past n-1 across the date line; the key
    // wraps them, e.g. with n = 4 column -1 becomes ((-1 % 4) + 4) % 4 = 3. Rows are clamped, as
    // nothing lies above or below the world.
    const int x0 = int(std::floor(origin.x() / kTileSize));
    const int x1 = int(std::ceil((origin.x() + width()) / kTileSize)) - 1;
    const int y0 = std::max(0, int(std::floor(origin.y() / kTileSize)));
    const int y1 = std::min(n - 1, int(std::ceil((origin.y() + height()) / kTileSize)) - 1);
    QList<TileKey> visible;
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx)
            visible.append({m_zoom, ((tx % n) + n) % n, ty});
    // The fetch order follows this list: the tiles nearest the middle come first.
    const QPointF middle = origin + QPointF(width() / 2.0, height() / 2.0);
    std::sort(visible.begin(), visible.end(), [&middle](const TileKey &a, const TileKey &b) {
        const auto dist = [&middle](const TileKey &k) {
            return QLineF(middle, QPointF((k.x + 0.5) * kTileSize, (k.y + 0.5) * kTileSize)).length();
        };
        return dist(a) < dist(b);
    });
    // The provider is told only when the list changes, not on every repaint.
    if (visible != m_lastVisible) {
        m_lastVisible = visible;
        m_provider->setVisible(this, visible);
    }
    // Each tile is placed by its unwrapped column so wrapped copies sit side by side; a null image
    // leaves the grid showing.
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx) {
            const QImage img = m_provider->tile({m_zoom, ((tx % n) + n) % n, ty});
            if (!img.isNull())
                p.drawImage(
                    QRectF(tx * kTileSize - origin.x(), ty * kTileSize - origin.y(), kTileSize, kTileSize),
                    img);
        }
}

void GeoMap::paintPolygons(QPainter &p) const
{
    for (const MapPolygon &poly : m_polygons) {
        QPolygonF shape;
        shape.reserve(poly.vertices.size());
        for (const GeoPoint &v : poly.vertices)
            shape.append(toScreen(v));
        QPen pen(poly.color, poly.weight);
        if (!poly.dashes.isEmpty())
            pen.setDashPattern(poly.dashes);
        p.setPen(pen);
        // Filled only when closed with at least three points; a closed shape with fewer is drawn
        // as an open line.
        if (poly.closed && shape.size() >= 3) {
            QColor fill = poly.color;
            fill.setAlphaF(std::clamp(poly.fillOpacity, 0.0, 1.0));
            p.setBrush(fill);
            p.drawPolygon(shape);
        } else {
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(shape);
        }
        // Dots come after the line so they sit on top of it.
        if (poly.vertexDots) {
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(poly.color);
            for (const QPointF &v : shape)
                p.drawEllipse(v, 5, 5);
        }
    }
}

void GeoMap::paintMarkers(QPainter &p, const QPointF &origin) const
{
    const Palette &pal = Theme::current();
    const qreal dpr = devicePixelRatioF();
    const QString spritesFor = pal.name + QString::number(dpr);
    // Sprites are rebuilt when the marker count changes or the theme name or pixel ratio differs;
    // m_sprites[i] belongs to m_markers[i].
    if (m_sprites.size() != m_markers.size() || m_spritesFor != spritesFor) {
        m_sprites.clear();
        m_sprites.reserve(m_markers.size());
        for (const MapMarker &m : m_markers)
            m_sprites.append(MarkerArt::sprite(m, pal.accent, dpr));
        m_spritesFor = spritesFor;
    }
    const double scale = mercator::worldSize(m_zoom);
    // Markers wholly outside the widget are skipped; 48 pixels covers the largest look.
    const QRectF keep = QRectF(rect()).adjusted(-48, -48, 48, 48);
    QList<qsizetype> labelled;
    for (qsizetype i = 0; i < m_markers.size(); ++i) {
        // Scaling m_unit[i] by the world size and subtracting the origin gives the widget point.
        const QPointF at = m_unit[i] * scale - origin;
        if (!keep.contains(at))
            continue;
        const MarkerArt::Sprite &s = m_sprites[i];
        if (m_markers[i].pulse) {
            const MarkerArt::Sprite ring =
                MarkerArt::pulseRing(m_markers[i].color, m_pulsePhase, kPulseSteps, dpr);
            p.drawPixmap(at - QPointF(ring.anchor), ring.pixmap);
        }
        p.drawPixmap(at - QPointF(s.anchor), s.pixmap);
        if (!m_markers[i].permanentLabel.isEmpty())
            labelled.append(i);
    }
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    const QFontMetrics fm(f);
    // Labels get a second pass so no sprite covers them. With a 16-pixel font height the box is 22
    // high and its centre sits 16 + 11 + 4 = 31 pixels above the anchor.
    for (qsizetype i : labelled) {
        const QPointF at = m_unit[i] * scale - origin;
        const QString &text = m_markers[i].permanentLabel;
        QRectF box(0, 0, fm.horizontalAdvance(text) + 12, fm.height() + 6);
        box.moveCenter(at - QPointF(0, MarkerArt::kBadgeSize / 2.0 + box.height() / 2 + 4));
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.surface);
        p.drawRoundedRect(box, 4, 4);
        p.setPen(pal.text);
        p.drawText(box, Qt::AlignCenter, text);
    }
    // The pin is drawn last, above markers and labels, and is projected with toScreen rather than
    // m_unit.
    if (m_pin) {
        const MarkerArt::Sprite s = MarkerArt::pin(pal.accent, dpr);
        p.drawPixmap(toScreen(*m_pin) - QPointF(s.anchor), s.pixmap);
    }
}

void GeoMap::paintAttribution(QPainter &p) const
{
    if (m_attribution.isEmpty())
        return;
    const Palette &pal = Theme::current();
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    const QFontMetrics fm(f);
    QRectF box(0, 0, fm.horizontalAdvance(m_attribution) + 10, fm.height() + 4);
    // The box sits in the bottom corner at the reading end: right for left-to-right, left for
    // right-to-left.
    if (layoutDirection() == Qt::RightToLeft)
        box.moveBottomLeft(QPointF(0, height()));
    else
        box.moveBottomRight(QPointF(width(), height()));
    QColor back = pal.surface;
    back.setAlphaF(0.85);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRect(box);
    p.setPen(pal.text);
    p.drawText(box, Qt::AlignCenter, m_attribution);
}

} // namespace hestal::ui::map
