/*
 * Shows the farm boundary, a draft outline while drawing, every collar with a position and the
 * user's own position on a GeoMap, and lets the user draw, validate, cancel or clear the boundary.
 * The boundary in force is held by CollarEntries: validate and clearBoundary write it to the
 * boundary file under the store path, then pass it through setBoundary, which hands it to
 * CollarEntries and redraws polygons, markers and toolbar. Drawing state is m_drawing plus
 * m_draft, and map clicks add vertices only while m_drawing is set. Markers are rebuilt from
 * scratch whenever CollarEntries reports a collar added, changed or removed.
 */
#include "ui/monitor/BoundaryMap.h"

#include "ui/kit/Confirm.h"
#include "ui/kit/Label.h"
#include "ui/kit/Tr.h"
#include "ui/kit/map/GeoMap.h"
#include "ui/kit/map/MapTypes.h"
#include "ui/monitor/CollarEntries.h"
#include "ui/monitor/CollarRules.h"
#include "ui/monitor/DevicePosition.h"
#include "ui/monitor/Geofence.h"
#include "ui/shell/UiContext.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace hestal::ui::monitor {

namespace {
const QColor kBoundaryGreen(0x10, 0xb9, 0x81);
constexpr int kMinMapHeight = 480;
constexpr int kMaxZoom = 19;

// Only the object name is set here; each button's text comes later from tr.text or from
// refreshToolbar.
QPushButton *makeButton(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    return b;
}

// Gives the frame's reception instant as local HH:mm:ss; a timestamp that does not parse as ISO
// 8601 gives an empty string, so the tooltip's small line is left blank.
QString receptionTime(const SensorFrame &f)
{
    const QDateTime t = QDateTime::fromString(f.timestamp_reception, Qt::ISODate);
    return t.isValid() ? t.toLocalTime().time().toString(QStringLiteral("HH:mm:ss")) : QString();
}
} // namespace

BoundaryMap::BoundaryMap(UiContext &ctx, Tr &tr, CollarEntries &entries, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_tr(tr), m_entries(entries), m_position(requestDevicePosition)
{
    setObjectName(QStringLiteral("boundaryMap"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    auto *bar = new QHBoxLayout;
    m_locate = makeButton(this, QStringLiteral("mapMyLocation"));
    m_draw = makeButton(this, QStringLiteral("mapDraw"));
    m_draw->setProperty("primary", true);
    tr.text(m_draw, "map_draw_farm");
    m_validate = makeButton(this, QStringLiteral("mapValidate"));
    m_validate->setProperty("primary", true);
    m_cancel = makeButton(this, QStringLiteral("mapCancel"));
    tr.text(m_cancel, "map_cancel");
    m_clear = makeButton(this, QStringLiteral("mapClear"));
    m_clear->setProperty("danger", true);
    tr.text(m_clear, "map_clear");
    m_hint = makeLabel(this, QStringLiteral("mapHint"), QStringLiteral("muted"));
    tr.text(m_hint, "map_add_vertices");
    m_saved = makeLabel(this, QStringLiteral("mapSaved"), QStringLiteral("tag"));
    m_saved->setProperty("saved", true);
    tr.text(m_saved, "map_saved");
    m_saved->hide();
    // This fixes the toolbar's left-to-right order; which of these widgets are visible is decided
    // by refreshToolbar.
    for (QWidget *w :
         {static_cast<QWidget *>(m_locate), static_cast<QWidget *>(m_draw),
          static_cast<QWidget *>(m_validate), static_cast<QWidget *>(m_cancel),
          static_cast<QWidget *>(m_clear), static_cast<QWidget *>(m_hint), static_cast<QWidget *>(m_saved)})
        bar->addWidget(w);
    bar->addStretch(1);
    v->addLayout(bar);

    m_status = makeLabel(this, QStringLiteral("mapStatus"), QStringLiteral("muted"));
    v->addWidget(m_status);

    m_map = new map::GeoMap(this);
    m_map->setObjectName(QStringLiteral("ruvana-map"));
    m_map->setMinimumHeight(kMinMapHeight);
    m_map->setAttribution(QStringLiteral("© OpenStreetMap"));
    map::MapViewport view;
    // The centre-mode default view stays in place until resizeEvent can frame a boundary that
    // already exists.
    view.mode = map::MapViewport::Mode::Center;
    view.center = kDefaultCentre;
    view.zoom = kDefaultZoom;
    view.maxZoom = kMaxZoom;
    // Collars report every second or so: their markers never move the view the user has.
    view.keepView = true;
    m_map->setViewport(view);
    v->addWidget(m_map, 1);

    auto *legend = new QHBoxLayout;
    // Builds one muted, translated legend label and appends it to the legend row; the callers here
    // ignore the returned label.
    const auto legendLabel = [&](const QString &name, const char *key) {
        QLabel *l = makeLabel(this, name, QStringLiteral("muted"));
        tr.text(l, key);
        legend->addWidget(l);
        return l;
    };
    legendLabel(QStringLiteral("legendInside"), "map_legend_inside");
    legendLabel(QStringLiteral("legendBreach"), "map_legend_breach");
    legendLabel(QStringLiteral("legendFarm"), "map_legend_farm");
    legend->addStretch(1);
    legendLabel(QStringLiteral("legendTiles"), "map_tiles_credit");
    v->addLayout(legend);

    // The saved tag is a flash: validate shows it and starts this timer, whose single timeout
    // hides it after savedFlashMs, and startDrawing stops the timer and hides the tag early.
    m_savedTimer.setSingleShot(true);
    m_savedTimer.setInterval(ctx.timings.savedFlashMs);
    connect(&m_savedTimer, &QTimer::timeout, m_saved, &QWidget::hide);
    connect(m_draw, &QPushButton::clicked, this, &BoundaryMap::startDrawing);
    connect(m_validate, &QPushButton::clicked, this, &BoundaryMap::validate);
    connect(m_cancel, &QPushButton::clicked, this, &BoundaryMap::cancel);
    connect(m_clear, &QPushButton::clicked, this, &BoundaryMap::clearBoundary);
    connect(m_locate, &QPushButton::clicked, this, &BoundaryMap::locate);
    // Every map click reaches addVertex, which drops it unless drawing is under way.
    connect(m_map, &map::GeoMap::clicked, this, &BoundaryMap::addVertex);
    connect(&entries, &CollarEntries::added, this, &BoundaryMap::refreshMarkers);
    connect(&entries, &CollarEntries::changed, this, &BoundaryMap::refreshMarkers);
    connect(&entries, &CollarEntries::removed, this, &BoundaryMap::refreshMarkers);
    // On a language change only refreshToolbar runs, which rebuilds the texts it composes from
    // m_tr calls.
    tr.bind(this, [this] { refreshToolbar(); });

    refreshPolygons();
    refreshMarkers();
}

void BoundaryMap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The boundary is framed once the map has its size.
    const QVector<map::GeoPoint> &boundary = m_entries.boundary();
    // m_fitted makes the framing happen on the first resize that gives the map a non-zero size and
    // never again, so later resizes do not undo the user's panning; if the boundary has fewer than
    // kMinBoundaryVertices points at that moment, the default view stays.
    if (m_fitted || m_map->width() <= 0 || m_map->height() <= 0)
        return;
    m_fitted = true;
    if (boundary.size() >= kMinBoundaryVertices)
        m_map->fitBounds(map::GeoBounds::of(boundary), kFitPadding, kMaxZoom);
}

// Each start begins a fresh draft and drops any points that were not validated; with the draft
// empty, refreshPolygons shows no outline at all.
void BoundaryMap::startDrawing()
{
    m_drawing = true;
    m_draft.clear();
    m_saved->hide();
    m_savedTimer.stop();
    m_map->setCursor(Qt::CrossCursor);
    refreshPolygons();
    refreshToolbar();
}

void BoundaryMap::addVertex(const map::GeoPoint &p)
{
    if (!m_drawing)
        return;
    // The draft keeps click order, and that is the order in which the outline joins the vertices.
    m_draft << p;
    refreshPolygons();
    refreshToolbar();
}

void BoundaryMap::validate()
{
    // The validate button is already disabled below kMinBoundaryVertices; this check repeats it so
    // that a direct call with too few points leaves drawing mode and the draft untouched.
    if (!m_drawing || m_draft.size() < kMinBoundaryVertices)
        return;
    m_drawing = false;
    m_map->unsetCursor();
    // std::exchange moves the draft out and leaves m_draft empty, so the point count on the
    // validate button reads zero when setBoundary runs refreshToolbar.
    const QVector<map::GeoPoint> boundary = std::exchange(m_draft, {});
    // A failed write leaves the new boundary shown without notice.
    (void)BoundaryFile(m_ctx.paths.ruvanaStore()).save(boundary);
    // m_drawing is already false here, so setBoundary's redraw shows the saved boundary rather
    // than the draft.
    setBoundary(boundary);
    m_saved->show();
    m_savedTimer.start();
}

void BoundaryMap::cancel()
{
    // Leaves drawing mode; the boundary in force stays, on screen and in the file.
    m_drawing = false;
    m_draft.clear();
    m_map->unsetCursor();
    refreshPolygons();
    refreshToolbar();
}

void BoundaryMap::clearBoundary()
{
    // Declining the confirmation leaves both the file and the screen untouched; clearing writes an
    // empty list, which removes the polygon, the status line and the clear button, since all three
    // need kMinBoundaryVertices points.
    if (!confirm(this, m_tr("map_clear"), m_tr("map_clear_confirm"), m_tr("map_clear"), m_tr("btn_cancel")))
        return;
    (void)BoundaryFile(m_ctx.paths.ruvanaStore()).save({});
    setBoundary({});
}

void BoundaryMap::setBoundary(const QVector<map::GeoPoint> &boundary)
{
    m_entries.setBoundary(boundary);
    refreshPolygons();
    // Markers are redrawn too, because each badge's colour, symbol and pulse follow its entry's
    // breach flag.
    refreshMarkers();
    refreshToolbar();
}

void BoundaryMap::locate()
{
    // The press does nothing while a request is in flight or when no position source is set;
    // m_locating also disables the button through refreshToolbar.
    if (m_locating || !m_position) {
        return;
    }
    m_locating = true;
    refreshToolbar();
    // The answer arrives later through the callback, with this widget as its context; on nullopt
    // the view and the home badge stay as they were and only the button is restored.
    m_position(this, [this](std::optional<map::GeoPoint> at) {
        m_locating = false;
        if (at) {
            // The last position found is kept in m_home, so every later marker rebuild draws the
            // home badge again.
            m_home = at;
            m_map->setView(*at, kPositionZoom);
            refreshMarkers();
        }
        refreshToolbar();
    });
}

void BoundaryMap::refreshPolygons()
{
    QList<map::MapPolygon> polygons;
    const QVector<map::GeoPoint> &boundary = m_entries.boundary();
    // While drawing only the new outline shows.
    if (!m_drawing && boundary.size() >= kMinBoundaryVertices) {
        map::MapPolygon p;
        p.vertices = boundary;
        p.color = kBoundaryGreen;
        p.weight = 2;
        p.fillOpacity = 0.12;
        polygons << p;
    }
    // While drawing with an empty draft, neither polygon is drawn, so the map shows no outline
    // until the first click.
    if (m_drawing && !m_draft.isEmpty()) {
        map::MapPolygon p;
        p.vertices = m_draft;
        p.color = kBoundaryGreen;
        p.weight = 2;
        p.fillOpacity = 0.08;
        p.dashes = {3, 2}; // 6 and 4 pixels at this width
        p.vertexDots = true;
        // One vertex is a dot alone; the preview outline comes with the second.
        p.closed = m_draft.size() >= 2;
        polygons << p;
    }
    m_map->setPolygons(polygons);
}

void BoundaryMap::refreshMarkers()
{
    QList<map::MapMarker> markers;
    // The marker list is rebuilt in full on each call and replaces the previous set; collars with
    // no latest frame, or with one for which hasPosition is false, are left out.
    for (const QString &key : m_entries.keys()) {
        const CollarEntry *e = m_entries.find(key);
        if (!e || !e->latest || !hasPosition(*e->latest))
            continue;
        const SensorFrame &f = *e->latest;
        map::MapMarker m;
        m.id = key;
        m.pos = {f.latitude, f.longitude};
        m.style = map::MarkerStyle::Badge;
        // A breach selects the alarm colour, the siren symbol and pulsing; otherwise the collar
        // gets the good colour and a cow.
        m.color = levelColor(e->breach ? Level::Alarm : Level::Good);
        m.symbol = e->breach ? QStringLiteral("🚨") : QStringLiteral("🐄");
        m.pulse = e->breach;
        // The animal number, or the key when the number is empty, is HTML-escaped because the
        // tooltip is rich text; coordinates show five decimals, so 36.7525 reads 36.75250.
        m.tooltip = QStringLiteral("<b>🐄 %1</b><br>%2, %3<br><small>%4</small>")
                        .arg((e->animalNumber.isEmpty() ? key : e->animalNumber).toHtmlEscaped(),
                             QString::number(f.latitude, 'f', 5), QString::number(f.longitude, 'f', 5),
                             receptionTime(f));
        markers << m;
    }
    // The home badge is added after the collars, and only once a position request has succeeded.
    if (m_home) {
        map::MapMarker home;
        home.id = QStringLiteral("home");
        home.pos = *m_home;
        home.style = map::MarkerStyle::Badge;
        home.color = QColor(0x63, 0x66, 0xf1);
        home.symbol = QStringLiteral("🏡");
        home.permanentLabel = m_tr("map_your_position");
        markers << home;
    }
    m_map->setMarkers(markers);
}

void BoundaryMap::refreshToolbar()
{
    const QVector<map::GeoPoint> &boundary = m_entries.boundary();
    // The boundary counts as in force from kMinBoundaryVertices points; below that, the clear
    // button and the status line are hidden.
    const bool inForce = boundary.size() >= kMinBoundaryVertices;
    m_locate->setText(m_tr(m_locating ? "map_locating" : "map_my_location"));
    m_locate->setEnabled(!m_locating);
    // In drawing mode, validate, cancel and the hint replace draw and clear.
    m_draw->setVisible(!m_drawing);
    m_validate->setVisible(m_drawing);
    m_cancel->setVisible(m_drawing);
    m_hint->setVisible(m_drawing);
    m_clear->setVisible(!m_drawing && inForce);
    m_validate->setText(m_tr("map_validate") + u' ' + m_tr.count(m_draft.size(), "map_validate_pts"));
    m_validate->setEnabled(m_draft.size() >= kMinBoundaryVertices);
    m_status->setVisible(inForce);
    if (inForce) {
        // The status line gives the vertex count and the centre from boundaryCentre to three
        // decimals; a centre at 36.75251, 3.04197 reads 36.753, 3.042.
        const map::GeoPoint c = boundaryCentre(boundary);
        m_status->setText(m_tr("map_perimeter") + u' ' + QString::number(boundary.size()) + u' ' +
                          m_tr("map_perimeter_pts") + QStringLiteral(" · ") + m_tr("map_center") + u' ' +
                          QString::number(c.lat, 'f', 3) + QStringLiteral(", ") +
                          QString::number(c.lng, 'f', 3));
    }
}

} // namespace hestal::ui::monitor
