#pragma once
// The "Carte & Géofence" map: the farm boundary drawn by clicks and kept in ruvana.json, every
// collar with a position as a badge (green inside, red and pulsing outside), "Ma position", the
// status line and the legend.
// objectNames: "boundaryMap", "ruvana-map" (the GeoMap), "mapMyLocation", "mapDraw",
// "mapValidate", "mapCancel", "mapHint", "mapClear", "mapSaved", "mapStatus", "mapLegend".
#include "ui/kit/map/WebMercator.h"

#include <QTimer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace hestal::ui {
class Tr;
struct UiContext;
namespace map {
class GeoMap;
}
} // namespace hestal::ui

namespace hestal::ui::monitor {

class CollarEntries;

class BoundaryMap : public QWidget {
    Q_OBJECT
public:
    // Asks the device for its position once and answers (nullopt on failure or after 10 s).
    using PositionRequest =
        std::function<void(QObject *context, std::function<void(std::optional<map::GeoPoint>)>)>;
    static constexpr map::GeoPoint kDefaultCentre{28.0339, 1.6596};
    static constexpr int kDefaultZoom = 6;
    static constexpr int kFitPadding = 30;
    static constexpr int kPositionZoom = 15;

    BoundaryMap(UiContext &ctx, Tr &tr, CollarEntries &entries, QWidget *parent = nullptr);

    [[nodiscard]] map::GeoMap *geoMap() const { return m_map; }
    [[nodiscard]] bool drawing() const { return m_drawing; }
    [[nodiscard]] const QVector<map::GeoPoint> &draft() const { return m_draft; }
    // Where "Ma position" asks (tests give their own; the default asks the system's source).
    void setPositionRequest(PositionRequest request) { m_position = std::move(request); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startDrawing();
    void addVertex(const map::GeoPoint &p);
    void validate();
    void cancel();
    void clearBoundary();
    void locate();
    void refreshPolygons();
    void refreshMarkers();
    void refreshToolbar();
    void setBoundary(const QVector<map::GeoPoint> &boundary);

    UiContext &m_ctx;
    Tr &m_tr;
    CollarEntries &m_entries;
    map::GeoMap *m_map;
    QPushButton *m_locate;
    QPushButton *m_draw;
    QPushButton *m_validate;
    QPushButton *m_cancel;
    QPushButton *m_clear;
    QLabel *m_hint;
    QLabel *m_saved;
    QLabel *m_status;
    QTimer m_savedTimer;
    bool m_drawing = false;
    bool m_locating = false;
    bool m_fitted = false;
    QVector<map::GeoPoint> m_draft;
    std::optional<map::GeoPoint> m_home;
    PositionRequest m_position;
};

} // namespace hestal::ui::monitor
