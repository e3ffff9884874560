#pragma once
#include "ui/kit/map/MapTypes.h"
#include "ui/kit/map/MarkerArt.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class QToolButton;

namespace hestal::ui::map {

class MapPopup;
class TileProvider;

// A raster map drawn by hand: Web-Mercator tiles from a TileProvider under markers, polygons and
// one optional draggable pin. Dragging and the arrow keys pan, the wheel zooms around the cursor,
// the +/− buttons (and keys) zoom around the middle. Where tiles are missing (no provider, no
// network, a server down) it draws a neutral background with a latitude/longitude grid and still
// draws everything on it: the map never blocks and never shows an error.
class GeoMap : public QWidget {
    Q_OBJECT
public:
    explicit GeoMap(QWidget *parent = nullptr);
    ~GeoMap() override;

    // Null: the program's default provider (see defaultTileProvider()), read now.
    void setTileProvider(TileProvider *provider);
    void setAttribution(const QString &text);
    [[nodiscard]] QString attribution() const { return m_attribution; }

    // Re-frames the view as the viewport says, unless its keepView is set.
    void setMarkers(const QList<MapMarker> &markers);
    [[nodiscard]] const QList<MapMarker> &markers() const { return m_markers; }
    void setViewport(const MapViewport &viewport);
    void setPolygons(const QList<MapPolygon> &polygons);
    [[nodiscard]] const QList<MapPolygon> &polygons() const { return m_polygons; }
    // The draggable pin; none hides it.
    void setPin(std::optional<GeoPoint> pin);
    [[nodiscard]] std::optional<GeoPoint> pin() const { return m_pin; }

    void setView(const GeoPoint &center, int zoom);
    void setCenter(const GeoPoint &center) { setView(center, m_zoom); }
    void setZoom(int zoom) { setView(m_center, zoom); }
    // Frames the box (see mercator::fit); an invalid box changes nothing.
    void fitBounds(const GeoBounds &bounds, int padding, int maxZoom);
    [[nodiscard]] GeoPoint center() const { return m_center; }
    [[nodiscard]] int zoom() const { return m_zoom; }

    // Widget coordinates of a position, and the position under a widget point.
    [[nodiscard]] QPointF toScreen(const GeoPoint &p) const;
    [[nodiscard]] GeoPoint toGeo(const QPointF &point) const;

    // The open pop-up (null when none is open) and opening one by marker id.
    [[nodiscard]] MapPopup *popup() const;
    void openPopup(const QString &markerId);
    void closePopup();

    static constexpr int kKeyPanStep = 80;
    static constexpr int kPulseSteps = 16;

Q_SIGNALS:
    void clicked(const hestal::ui::map::GeoPoint &position);
    void pinDropped(const hestal::ui::map::GeoPoint &position);
    void markerClicked(const QString &markerId);
    void detailsRequested(const QString &link);
    void viewChanged();

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void applyViewport();
    void zoomAround(int zoom, const QPointF &anchor);
    void panBy(const QPointF &delta);
    [[nodiscard]] QPointF topLeftWorld() const;
    [[nodiscard]] int markerAt(const QPointF &point) const;
    [[nodiscard]] bool onPin(const QPointF &point) const;
    void placeChrome();
    void placePopup();
    void paintTiles(QPainter &p, const QPointF &origin);
    void paintGrid(QPainter &p) const;
    void paintPolygons(QPainter &p) const;
    void paintMarkers(QPainter &p, const QPointF &origin) const;
    void paintAttribution(QPainter &p) const;

    QPointer<TileProvider> m_provider;
    QString m_attribution;
    QList<MapMarker> m_markers;
    QVector<QPointF> m_unit; // markers in unit-world coordinates, in marker order
    // The markers' drawn looks, made at paint time for the theme and pixel ratio named here.
    mutable QVector<MarkerArt::Sprite> m_sprites;
    mutable QString m_spritesFor;
    QList<MapPolygon> m_polygons;
    MapViewport m_viewport;
    std::optional<GeoPoint> m_pin;
    GeoPoint m_center{36.7525, 3.0419};
    int m_zoom = 10;
    bool m_userMoved = false;
    QList<TileKey> m_lastVisible;

    enum class Drag { None, Press, Pan, Pin };
    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    QPointF m_pressCenterWorld;
    QPointF m_pinGrab; // from the cursor to the pin's tip while it is dragged
    int m_pressMarker = -1;
    int m_wheelRemainder = 0;

    QTimer m_pulse;
    int m_pulsePhase = 0;
    QToolButton *m_zoomIn = nullptr;
    QToolButton *m_zoomOut = nullptr;
    MapPopup *m_popup = nullptr;
};

} // namespace hestal::ui::map
