/*
 * Holds the view as a centre and a zoom, and converts between geographic positions and widget
 * points through Web-Mercator world pixels, with topLeftWorld as the widget's origin. Every view
 * change goes through setView, which clamps, moves the open pop-up, repaints and emits
 * viewChanged. The viewport rule, either a fixed centre or a fit over the markers (and, when
 * asked, the polygons and pin), is applied again by setMarkers, setViewport and resizes until the
 * user moves the map, which m_userMoved records. Mouse input is a small state machine in m_drag: a
 * press turns into a pan past the drag distance, or a pin drag when it starts on the pin, and a
 * release that did not move counts as a click.
 */
#include "ui/kit/map/GeoMap.h"

#include "ui/kit/Theme.h"
#include "ui/kit/map/MapPopup.h"
#include "ui/kit/map/MarkerArt.h"
#include "ui/kit/map/TileProvider.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace hestal::ui::map {

GeoMap::GeoMap(QWidget *parent)
    : QWidget(parent), m_attribution(QStringLiteral("© OpenStreetMap contributors"))
{
    setObjectName(QStringLiteral("geoMap"));
    // Strong focus lets the arrow and plus/minus keys reach keyPressEvent; the buttons take no
    // focus, so focus stays on the map.
    setFocusPolicy(Qt::StrongFocus);
    // Without mouse tracking, move events arrive only while a button is held, so mouseMoveEvent
    // sees only drags.
    setMouseTracking(false);
    setMinimumSize(160, 120);
    // Each button zooms around the middle and counts as a user move, so later resizes no longer
    // refit the view.
    const auto zoomButton = [this](const char *name, const QString &text, int step) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("mapZoom", true);
        b->setText(text);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(30, 30);
        connect(b, &QToolButton::clicked, this, [this, step] {
            m_userMoved = true;
            zoomAround(m_zoom + step, QPointF(width() / 2.0, height() / 2.0));
        });
        return b;
    };
    m_zoomIn = zoomButton("mapZoomIn", QStringLiteral("+"), 1);
    m_zoomOut = zoomButton("mapZoomOut", QStringLiteral("−"), -1);
    m_popup = new MapPopup(this);
    connect(m_popup, &MapPopup::detailsRequested, this, &GeoMap::detailsRequested);
    connect(m_popup, &MapPopup::closeRequested, this, &GeoMap::closePopup);
    // Null selects the default provider. This also replaces the constructor's attribution with the
    // provider's own, when there is one.
    setTileProvider(nullptr);
    // Pulsing markers breathe: a ring grows and fades around them.
    m_pulse.setInterval(80);
    connect(&m_pulse, &QTimer::timeout, this, [this] {
        m_pulsePhase = (m_pulsePhase + 1) % kPulseSteps;
        update();
    });
}

GeoMap::~GeoMap()
{
    // m_provider is a QPointer, so this is skipped once the provider itself has been destroyed.
    if (m_provider)
        m_provider->setVisible(this, {});
}

void GeoMap::setTileProvider(TileProvider *provider)
{
    // The old provider is given an empty visible set for this map and loses every connection to
    // it, so its late tiles no longer repaint this map.
    if (m_provider) {
        m_provider->setVisible(this, {});
        disconnect(m_provider, nullptr, this, nullptr);
    }
    m_provider = provider ? provider : defaultTileProvider();
    m_lastVisible.clear();
    if (m_provider) {
        // The provider's text overrides any earlier setAttribution.
        m_attribution = m_provider->attribution();
        connect(m_provider, &TileProvider::tileArrived, this, [this](const TileKey &key) {
            // Tiles for other zoom levels are not drawn now, so they do not cause a repaint.
            if (key.z == m_zoom)
                update();
        });
    }
    update();
}

void GeoMap::setAttribution(const QString &text)
{
    m_attribution = text;
    update();
}

void GeoMap::setMarkers(const QList<MapMarker> &markers)
{
    m_markers = markers;
    // Rebuilt in marker order, so m_unit[i] always belongs to m_markers[i].
    m_unit.clear();
    m_unit.reserve(markers.size());
    for (const MapMarker &m : markers)
        m_unit.append(mercator::toUnit(m.pos));
    // Cleared so the sprites are made again for the new markers at the next paint.
    m_sprites.clear();
    const bool pulsing =
        std::any_of(markers.begin(), markers.end(), [](const MapMarker &m) { return m.pulse; });
    // The timer runs only while at least one marker pulses.
    if (pulsing && !m_pulse.isActive())
        m_pulse.start();
    else if (!pulsing)
        m_pulse.stop();
    // Reopened by id so it shows the new data; when that id is gone or has no pop-up, it stays
    // closed.
    if (m_popup->isVisible()) {
        const QString open = m_popup->markerId();
        closePopup();
        openPopup(open);
    }
    // With keepView only a repaint happens; otherwise the view is framed again, which also clears
    // m_userMoved.
    if (m_viewport.keepView)
        update();
    else
        applyViewport();
}

void GeoMap::setViewport(const MapViewport &viewport)
{
    m_viewport = viewport;
    applyViewport();
}

void GeoMap::setPolygons(const QList<MapPolygon> &polygons)
{
    m_polygons = polygons;
    update();
}

void GeoMap::setPin(std::optional<GeoPoint> pin)
{
    m_pin = pin;
    update();
}

void GeoMap::applyViewport()
{
    // A framing set by code is not a user move, so later resizes may refit again.
    m_userMoved = false;
    if (m_viewport.mode == MapViewport::Mode::Center) {
        // An unset zoom keeps the current one.
        setView(m_viewport.center, m_viewport.zoom.value_or(m_zoom));
        return;
    }
    GeoBounds bounds;
    // A fit always covers the markers; the polygons and the pin count only when the target is All.
    for (const MapMarker &m : m_markers)
        bounds.extend(m.pos);
    if (m_viewport.target == MapViewport::Target::All) {
        for (const MapPolygon &poly : m_polygons)
            for (const GeoPoint &v : poly.vertices)
                bounds.extend(v);
        if (m_pin)
            bounds.extend(*m_pin);
    }
    // With nothing to cover, the bounds stay invalid and fitBounds leaves the view alone.
    fitBounds(bounds, m_viewport.padding, m_viewport.maxZoom);
}

void GeoMap::fitBounds(const GeoBounds &bounds, int padding, int maxZoom)
{
    if (!bounds.valid)
        return;
    // Fitted to the current size; resizeEvent repeats the fit while the user has not moved the
    // map.
    const mercator::Framing f = mercator::fit(bounds, size(), padding, maxZoom);
    setView(f.center, f.zoom);
}

void GeoMap::setView(const GeoPoint &center, int zoom)
{
    m_center = mercator::clamp(center);
    // setZoom(99) ends at kMaxZoom.
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The pop-up is moved before the repaint, because its anchor's screen position has changed.
    placePopup();
    update();
    // Emitted on every call, even when centre and zoom are unchanged.
    Q_EMIT viewChanged();
}

QPointF GeoMap::topLeftWorld() const
{
    // For a 400×300 widget, this is the centre's world pixel minus (200, 150).
    return mercator::toWorld(m_center, m_zoom) - QPointF(width() / 2.0, height() / 2.0);
}

QPointF GeoMap::toScreen(const GeoPoint &p) const
{
    return mercator::toWorld(p, m_zoom) - topLeftWorld();
}

GeoPoint GeoMap::toGeo(const QPointF &point) const
{
    return mercator::fromWorld(point + topLeftWorld(), m_zoom);
}

void GeoMap::zoomAround(int zoom, const QPointF &anchor)
{
    // Returns without a signal when the clamped zoom equals the current one, as with the wheel at
    // the limit.
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == m_zoom)
        return;
    // The position under the anchor stays under it.
    const QPointF world = mercator::toWorld(toGeo(anchor), zoom);
    const QPointF centerWorld = world - (anchor - QPointF(width() / 2.0, height() / 2.0));
    setView(mercator::fromWorld(centerWorld, zoom), zoom);
}

void GeoMap::panBy(const QPointF &delta)
{
    m_userMoved = true;
    // The delta is in screen pixels at the current zoom; +x moves the view east, so the content
    // slides left.
    setView(mercator::fromWorld(mercator::toWorld(m_center, m_zoom) + delta, m_zoom), m_zoom);
}

int GeoMap::markerAt(const QPointF &point) const
{
    // Searched from the last marker down, so a later marker wins where two extents overlap.
    for (qsizetype i = m_markers.size() - 1; i >= 0; --i) {
        const QPointF s = toScreen(m_markers[i].pos);
        if (MarkerArt::extent(m_markers[i].style).translated(s.toPoint()).contains(point.toPoint()))
            return int(i);
    }
    return -1;
}

bool GeoMap::onPin(const QPointF &point) const
{
    return m_pin && MarkerArt::extent(MarkerStyle::Pin)
                        .translated(toScreen(*m_pin).toPoint())
                        .contains(point.toPoint());
}

MapPopup *GeoMap::popup() const
{
    return m_popup->isVisible() ? m_popup : nullptr;
}

void GeoMap::openPopup(const QString &markerId)
{
    // Only the first marker with that id and pop-up content opens; with no match, the pop-up is
    // left as it was.
    for (const MapMarker &m : m_markers)
        if (m.id == markerId && m.hasPopup()) {
            m_popup->show(m);
            placePopup();
            return;
        }
}

void GeoMap::closePopup()
{
    m_popup->hide();
}

void GeoMap::placeChrome()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The buttons sit 10 px in from the leading edge, which is the right edge in right to left.
    const int x = rtl ? width() - 10 - m_zoomIn->width() : 10;
    m_zoomIn->move(x, 10);
    m_zoomOut->move(x, 10 + m_zoomIn->height() + 4);
}

void GeoMap::placePopup()
{
    if (!m_popup->isVisible())
        return;
    const QPointF tip = toScreen(m_popup->anchor());
    // Centred over the anchor, with its bottom edge one pin height above the anchor.
    QPoint pos(int(tip.x()) - m_popup->width() / 2, int(tip.y()) - m_popup->height() - MarkerArt::kPinHeight);
    // Below the marker when there is no room above it.
    if (pos.y() < 4)
        pos.setY(int(tip.y()) + MarkerArt::kBadgeSize / 2 + 6);
    // The 4 px margin holds on both sides; std::max keeps the upper bound at least 4, so
    // std::clamp still gets lo ≤ hi when the pop-up is wider than the map.
    pos.setX(std::clamp(pos.x(), 4, std::max(4, width() - m_popup->width() - 4)));
    pos.setY(std::clamp(pos.y(), 4, std::max(4, height() - m_popup->height() - 4)));
    m_popup->move(pos);
}

bool GeoMap::event(QEvent *e)
{
    // Handled here: a marker tooltip shows when there is one and hides otherwise, and returning
    // true keeps the base class from handling it again.
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const int i = markerAt(help->pos());
        if (i >= 0 && !m_markers[i].tooltip.isEmpty())
            QToolTip::showText(help->globalPos(), m_markers[i].tooltip, this);
        else
            QToolTip::hideText();
        return true;
    }
    // The buttons move to the new leading edge; the event still goes on to the base class.
    if (e->type() == QEvent::LayoutDirectionChange)
        placeChrome();
    return QWidget::event(e);
}

void GeoMap::resizeEvent(QResizeEvent *)
{
    placeChrome();
    // A fitted map stays fitted while the user has not moved it.
    if (m_viewport.mode == MapViewport::Mode::Fit && !m_userMoved)
        applyViewport();
    placePopup();
}

void GeoMap::mousePressEvent(QMouseEvent *e)
{
    // Other buttons go to the base class and leave the drag state untouched.
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    setFocus(Qt::MouseFocusReason);
    m_pressPos = e->position();
    // The starting centre is kept so panning works from the press and does not build up rounding
    // step by step.
    m_pressCenterWorld = mercator::toWorld(m_center, m_zoom);
    m_pressMarker = markerAt(m_pressPos);
    // The pin takes precedence over a marker under the same point.
    if (onPin(m_pressPos)) {
        m_drag = Drag::Pin;
        // Pressing at (100, 120) with the tip at (103, 130) gives a grab of (3, 10), so the tip
        // keeps that offset from the cursor.
        m_pinGrab = toScreen(*m_pin) - m_pressPos;
    } else {
        m_drag = Drag::Press;
    }
}

void GeoMap::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF pos = e->position();
    if (m_drag == Drag::Pin) {
        // The pin follows the cursor live; pinDropped waits for the release.
        m_pin = toGeo(pos + m_pinGrab);
        update();
        return;
    }
    // Below the drag distance the press is still a click; once it is reached, it stays a pan.
    if (m_drag == Drag::Press && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_drag = Drag::Pan;
    if (m_drag == Drag::Pan) {
        m_userMoved = true;
        // Dragging 50 px right puts the centre 50 world pixels left of where it was at the press,
        // so the content follows the cursor.
        setView(mercator::fromWorld(m_pressCenterWorld - (pos - m_pressPos), m_zoom), m_zoom);
    }
}

void GeoMap::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(e);
    // The state is reset before any signal, so handlers never see a drag in progress; a release
    // after a pan does nothing more.
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (drag == Drag::Pin) {
        m_pin = toGeo(e->position() + m_pinGrab);
        update();
        Q_EMIT pinDropped(*m_pin);
    } else if (drag == Drag::Press) {
        // Checked again because setMarkers may have replaced the list between press and release.
        if (m_pressMarker >= 0 && m_pressMarker < m_markers.size()) {
            const MapMarker &m = m_markers[m_pressMarker];
            Q_EMIT markerClicked(m.id);
            openPopup(m.id);
        } else {
            // A click on empty map closes any pop-up before reporting the position.
            closePopup();
            Q_EMIT clicked(toGeo(e->position()));
        }
    }
}

void GeoMap::wheelEvent(QWheelEvent *e)
{
    // Partial deltas add up: three 50-unit events make 150, which is 1 step with 30 left over;
    // -150 gives -1 step with -30 left over.
    m_wheelRemainder += e->angleDelta().y();
    const int steps = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder %= QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) {
        m_userMoved = true;
        zoomAround(m_zoom + steps, e->position());
    }
    // Always accepted, so the wheel never scrolls a parent.
    e->accept();
}

void GeoMap::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left:
        // Each arrow pans kKeyPanStep screen pixels at the current zoom.
        return panBy({-kKeyPanStep, 0});
    case Qt::Key_Right:
        return panBy({kKeyPanStep, 0});
    case Qt::Key_Up:
        return panBy({0, -kKeyPanStep});
    case Qt::Key_Down:
        return panBy({0, kKeyPanStep});
    case Qt::Key_Plus:
    // Equal is accepted alongside Plus, so zooming in needs no Shift.
    case Qt::Key_Equal:
        m_userMoved = true;
        return zoomAround(m_zoom + 1, QPointF(width() / 2.0, height() / 2.0));
    case Qt::Key_Minus:
        m_userMoved = true;
        return zoomAround(m_zoom - 1, QPointF(width() / 2.0, height() / 2.0));
    default:
        // Other keys go to the base class so they can propagate.
        QWidget::keyPressEvent(e);
    }
}

} // namespace hestal::ui::map
