/*
 * Draws marker looks into transparent pixmaps and keeps them in static hash caches keyed by what
 * changes the drawing. sprite() picks the pin or badge painter, pin() goes through sprite() with a
 * pin-style marker, and pulseRing() keeps its own cache of fading rings; each cache is emptied
 * whole once it holds more than 256 entries. Every sprite carries the anchor point drawn onto the
 * map position.
 */
#include "ui/kit/map/MarkerArt.h"

#include "ui/kit/Pictures.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace hestal::ui::map {

namespace {

QPixmap blank(int w, int h, qreal dpr)
{
    // Rounded to nearest: 26 logical pixels at ratio 1.25 is 32.5 + 0.5, giving 33; setting the
    // ratio keeps the logical size at w by h.
    QPixmap pm(QSize(int(w * dpr + 0.5), int(h * dpr + 0.5)));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

MarkerArt::Sprite drawPin(const QColor &color, qreal dpr)
{
    const int w = MarkerArt::kPinWidth, h = MarkerArt::kPinHeight;
    QPixmap pm = blank(w, h, dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // For the 26 by 38 pin, r is 11.5 and the head centre (13, 13); the path leaves the tip at
    // (13, 37), curves up the left, arcs over the top and curves back down.
    const qreal r = w / 2.0 - 1.5;
    const QPointF c(w / 2.0, r + 1.5);
    // A round head narrowing to the tip at the bottom middle.
    QPainterPath path;
    path.moveTo(w / 2.0, h - 1.0);
    path.cubicTo(w / 2.0 - r * 0.35, h - r * 1.1, c.x() - r, c.y() + r * 0.8, c.x() - r, c.y());
    path.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 180, -180);
    path.cubicTo(c.x() + r, c.y() + r * 0.8, w / 2.0 + r * 0.35, h - r * 1.1, w / 2.0, h - 1.0);
    p.setPen(QPen(color.darker(140), 1.2));
    p.setBrush(color);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, r * 0.38, r * 0.38);
    // The anchor is the tip, so the point of the pin rests on the position.
    return {pm, QPoint(w / 2, h - 1)};
}

MarkerArt::Sprite drawBadge(const MapMarker &m, qreal dpr)
{
    const int s = MarkerArt::kBadgeSize;
    // A pulsing badge gets 6 pixels of margin for its halo: 44 by 44 instead of 32.
    const int margin = m.pulse ? 6 : 0;
    QPixmap pm = blank(s + 2 * margin, s + 2 * margin, dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(margin + 1.5, margin + 1.5, s - 3, s - 3);
    if (m.pulse) {
        QColor halo = m.color;
        halo.setAlphaF(0.35);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(QRectF(0.5, 0.5, s + 2 * margin - 1, s + 2 * margin - 1));
    }
    if (m.style == MarkerStyle::Image) {
        p.setPen(QPen(QColor(255, 255, 255, 230), 2));
        p.setBrush(QColor(255, 255, 255, 190));
        p.drawEllipse(disc);
        // The picture is 20 pixels inside a 32 badge and is centred by its logical size.
        const QPixmap img = Pictures::render(m.image, QSize(s - 12, s - 12), dpr);
        if (!img.isNull()) {
            const QSizeF size = img.deviceIndependentSize();
            p.drawPixmap(QPointF(margin + (s - size.width()) / 2, margin + (s - size.height()) / 2), img);
        }
    } else {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(m.color.isValid() ? m.color : QColor(0x10, 0xb9, 0x81));
        p.drawEllipse(disc);
        if (!m.symbol.isEmpty()) {
            QFont f = p.font();
            f.setPixelSize(s / 2);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(disc, Qt::AlignCenter, m.symbol);
        }
    }
    return {pm, QPoint(margin + s / 2, margin + s / 2)};
}

// Pin keys use the resolved colour, so a pin with no colour and one given the accent share an
// entry.
QString keyOf(const MapMarker &m, const QColor &pinColor, qreal dpr)
{
    switch (m.style) {
    case MarkerStyle::Pin:
        return QStringLiteral("pin|%1|%2").arg((m.color.isValid() ? m.color : pinColor).name()).arg(dpr);
    case MarkerStyle::Image:
        return QStringLiteral("img|%1|%2|%3").arg(m.image).arg(m.pulse).arg(dpr);
    case MarkerStyle::Badge:
        return QStringLiteral("badge|%1|%2|%3|%4")
            .arg(m.color.name(QColor::HexArgb), m.symbol)
            .arg(m.pulse)
            .arg(dpr);
    }
    return {};
}

} // namespace

MarkerArt::Sprite MarkerArt::pin(const QColor &color, qreal dpr)
{
    MapMarker m;
    m.color = color;
    return sprite(m, color, dpr);
}

MarkerArt::Sprite MarkerArt::sprite(const MapMarker &marker, const QColor &pinColor, qreal dpr)
{
    static QHash<QString, Sprite> cache;
    const QString key = keyOf(marker, pinColor, dpr);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Clearing everything bounds memory; looks still in use are redrawn on their next request.
    if (cache.size() > 256)
        cache.clear();
    const Sprite s = marker.style == MarkerStyle::Pin
                         ? drawPin(marker.color.isValid() ? marker.color : pinColor, dpr)
                         : drawBadge(marker, dpr);
    cache.insert(key, s);
    return s;
}

MarkerArt::Sprite MarkerArt::pulseRing(const QColor &color, int step, int steps, qreal dpr)
{
    static QHash<QString, Sprite> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(color.rgba()).arg(step).arg(steps).arg(dpr);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    if (cache.size() > 256)
        cache.clear();
    // For step 0 to steps, t runs from 0 to 1 (0 when steps is 0): the radius grows from 20 to 32,
    // the side from 42 to 66 pixels, and the alpha falls from 0.5 to 0.
    const double t = steps > 0 ? double(step) / steps : 0.0;
    const double r = kBadgeSize / 2.0 + 4 + 12 * t;
    const int side = int(std::ceil(2 * r)) + 2;
    QPixmap pm = blank(side, side, dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ring = color;
    ring.setAlphaF(0.5 * (1.0 - t));
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(QPointF(side / 2.0, side / 2.0), r, r);
    p.end();
    const Sprite s{pm, QPoint(side / 2, side / 2)};
    cache.insert(key, s);
    return s;
}

QRect MarkerArt::extent(MarkerStyle style)
{
    // The pin lies wholly above its anchor; the badge is centred on it. The pulse margin is not
    // included.
    if (style == MarkerStyle::Pin)
        return {-kPinWidth / 2, -kPinHeight, kPinWidth, kPinHeight};
    return {-kBadgeSize / 2, -kBadgeSize / 2, kBadgeSize, kBadgeSize};
}

} // namespace hestal::ui::map
