// The map widget: projection and framing maths against slippy-map values worked out by hand,
// and the real widget driven by mouse, wheel and keys, drawn with and without tiles.
#include "ui/kit/Theme.h"
#include "ui/kit/map/GeoMap.h"
#include "ui/kit/map/MapPopup.h"
#include "ui/kit/map/TileProvider.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

using namespace hestal;
using namespace hestal::ui::map;
using namespace Qt::StringLiterals;

namespace {

// Reference point for most views; its tile at several zooms is worked out in tileOfPosition_data.
const GeoPoint kAlgiers{36.7525, 3.0419};

// Serves one solid tile for every key, or nothing at all.
class SolidTiles final : public TileProvider {
public:
    // An invalid colour makes tile() return a null image for every key, which the rows of
    // fallbackGrid where no tile arrives rely on.
    explicit SolidTiles(QColor color) : m_color(color) {}
    QImage tile(const TileKey &key) override
    {
        // Every key is recorded, even when no image is returned, so a test can check which tiles
        // the map asked for.
        asked.append(key);
        if (!m_color.isValid())
            return {};
        QImage img(kTileSize, kTileSize, QImage::Format_RGB32);
        img.fill(m_color);
        return img;
    }
    // Keys in the order asked, duplicates kept; visibleTilesOnly folds them into a set.
    QList<TileKey> asked;

private:
    QColor m_color;
};

void mouseMove(QWidget *w, QPoint pos)
{
    // The buttons held include Qt::LeftButton, so the map treats the move as part of a drag begun
    // by mousePress.
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void wheel(QWidget *w, QPointF pos, int delta)
{
    // The vertical angle delta carries the step, 120 being one wheel notch; the pixel delta stays
    // empty.
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

MapMarker marker(const QString &id, GeoPoint pos)
{
    MapMarker m;
    m.id = id;
    m.pos = pos;
    return m;
}

MapViewport centerOn(GeoPoint center, int zoom)
{
    MapViewport v;
    // Centre mode at a fixed zoom, used where a test must not depend on fitting to markers.
    v.mode = MapViewport::Mode::Center;
    v.center = center;
    v.zoom = zoom;
    return v;
}

// Heap-allocated so tests can pass map.get() to QSignalSpy and QTest; the view is set with setView
// before any viewport.
std::unique_ptr<GeoMap> mapOf(QSize size, GeoPoint center, int zoom)
{
    auto map = std::make_unique<GeoMap>();
    map->resize(size);
    map->setView(center, zoom);
    return map;
}

} // namespace

// Lets GeoPoint travel in QVariant, which QTest data columns and QSignalSpy arguments read back
// with value<GeoPoint>().
Q_DECLARE_METATYPE(hestal::ui::map::GeoPoint)

class TestGeoMap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and data row, so a row that switches to the dark theme does
    // not leak into the next.
    void init() { ui::Theme::apply(u"light"_s); }

    void tileOfPosition_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // x = ⌊(lng+180)/360·2^z⌋, y = ⌊(1 − ln(tan φ + sec φ)/π)/2·2^z⌋
        QTest::newRow("Algiers z0") << 36.7525 << 3.0419 << 0 << 0 << 0;
        // x = ⌊183.0419/360·2⌋ = ⌊1.017⌋ = 1; a northern latitude lies in the top half, so y = 0.
        QTest::newRow("Algiers z1") << 36.7525 << 3.0419 << 1 << 1 << 0;
        // x = ⌊0.50845·64⌋ = ⌊32.54⌋ = 32.
        QTest::newRow("Algiers z6") << 36.7525 << 3.0419 << 6 << 32 << 24;
        QTest::newRow("Algiers z10") << 36.7525 << 3.0419 << 10 << 520 << 399;
        QTest::newRow("Algiers z15") << 36.7525 << 3.0419 << 15 << 16660 << 12782;
        QTest::newRow("Algiers z19") << 36.7525 << 3.0419 << 19 << 266574 << 204519;
        QTest::newRow("Tamanrasset z10") << 22.785 << 5.5228 << 10 << 527 << 445;
        QTest::newRow("Paris z15") << 48.8566 << 2.3522 << 15 << 16598 << 11273;
        // West of Greenwich gives column 0 and south of the equator row 1 at zoom 1.
        QTest::newRow("Rio z1 (south-west)") << -22.9068 << -43.1729 << 1 << 0 << 1;
        QTest::newRow("Rio z10 (south-west)") << -22.9068 << -43.1729 << 10 << 389 << 578;
        // 89° is past kMaxLatitude, so the row is held at 0; x = ⌊180/360·16⌋ = 8.
        QTest::newRow("beyond the north edge") << 89.0 << 0.0 << 4 << 8 << 0;
        // lng 180 gives ⌊360/360·16⌋ = 16, one past the last column, and 89° south is past the
        // edge, so both indices are held at 15.
        QTest::newRow("beyond the south edge") << -89.0 << 180.0 << 4 << 15 << 15;
    }
    void tileOfPosition()
    {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(int, zoom);
        QFETCH(int, x);
        QFETCH(int, y);
        const TileKey key = mercator::tileAt({lat, lng}, zoom);
        QCOMPARE(key.z, zoom);
        QCOMPARE(key.x, x);
        QCOMPARE(key.y, y);
        // The tile's north-west corner lies north-west of the position, and maps back to the tile.
        const GeoPoint corner = mercator::tileOrigin(key);
        // Compared with the latitude held at kMaxLatitude, since the corner of a held tile cannot
        // lie north of that edge; 1e-9 absorbs rounding.
        QVERIFY(corner.lat >= std::min(lat, kMaxLatitude) - 1e-9);
        QVERIFY(corner.lng <= lng + 1e-9);
        // Nudged 1e-9 south and east of the corner so the point falls inside this tile rather than
        // on an edge shared with its neighbours.
        const TileKey again = mercator::tileAt({corner.lat - 1e-9, corner.lng + 1e-9}, zoom);
        QCOMPARE(again.x, x);
        QCOMPARE(again.y, y);
    }

    void fit_data()
    {
        QTest::addColumn<QList<GeoPoint>>("points");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("maxZoom");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<GeoPoint>("center");
        const QList<GeoPoint> algeria{
            kAlgiers, {22.785, 5.5228}, {27.6711, -8.1474}, {35.6971, -0.6308}, {36.7672, 8.3137}};
        // The spread's middle in projected space (not the mean of the latitudes).
        const GeoPoint middle{30.021959, 0.083150};
        // A single point has no extent, so the zoom goes up to maxZoom.
        QTest::newRow("one marker: maximum zoom on it")
            << QList<GeoPoint>{kAlgiers} << QSize(800, 450) << 50 << 14 << 14 << kAlgiers;
        QTest::newRow("Algeria in 800x450") << algeria << QSize(800, 450) << 50 << 14 << 4 << middle;
        // Dropping the padding gains one zoom level over the 50-pixel row, and 150 pixels of
        // padding loses one.
        QTest::newRow("Algeria in 800x450 without padding")
            << algeria << QSize(800, 450) << 0 << 14 << 5 << middle;
        QTest::newRow("Algeria in 800x450, wide padding")
            << algeria << QSize(800, 450) << 150 << 14 << 3 << middle;
        QTest::newRow("Algeria in 1280x800") << algeria << QSize(1280, 800) << 40 << 14 << 5 << middle;
        QTest::newRow("Algeria in 400x300") << algeria << QSize(400, 300) << 20 << 15 << 4 << middle;
        // 0.0009° of latitude apart would fit at a higher zoom, so the cap of 14 decides; the
        // centre is midway, at 36.75295.
        QTest::newRow("two farms 100 m apart stop at the maximum")
            << QList<GeoPoint>{{36.7525, 3.0419}, {36.7534, 3.0419}} << QSize(800, 450) << 50 << 14 << 14
            << GeoPoint{36.75295, 3.0419};
        // A maxZoom of 25 is held at 19.
        QTest::newRow("maximum above the scale is held at 19")
            << QList<GeoPoint>{kAlgiers} << QSize(800, 450) << 50 << 25 << 19 << kAlgiers;
    }
    void fit()
    {
        QFETCH(QList<GeoPoint>, points);
        QFETCH(QSize, view);
        QFETCH(int, padding);
        QFETCH(int, maxZoom);
        QFETCH(int, zoom);
        QFETCH(GeoPoint, center);
        // The pure framing maths first, then the same framing through the widget below.
        const mercator::Framing f = mercator::fit(GeoBounds::of(points), view, padding, maxZoom);
        QCOMPARE(f.zoom, zoom);
        QVERIFY2(std::abs(f.center.lat - center.lat) < 1e-5 && std::abs(f.center.lng - center.lng) < 1e-5,
                 qPrintable(u"centre %1, %2"_s.arg(f.center.lat).arg(f.center.lng)));

        // Through the widget: every point inside the padded frame, and one zoom more would not fit.
        GeoMap map;
        map.resize(view);
        QList<MapMarker> markers;
        for (const GeoPoint &p : points)
            markers.append(marker(QString::number(markers.size()), p));
        // Only padding and maxZoom are set; the zoom check below expects the widget to frame
        // exactly as mercator::fit did.
        MapViewport fit;
        fit.padding = padding;
        fit.maxZoom = maxZoom;
        map.setViewport(fit);
        map.setMarkers(markers);
        QCOMPARE(map.zoom(), zoom);
        const QRectF frame =
            QRectF(QPointF(0, 0), QSizeF(view)).adjusted(padding, padding, -padding, -padding);
        for (const GeoPoint &p : points)
            QVERIFY(frame.adjusted(-0.5, -0.5, 0.5, 0.5).contains(map.toScreen(p)));
        // Skipped when the zoom is already at the cap, where one more level cannot be set.
        if (zoom < std::min(maxZoom, kMaxZoom)) {
            map.setZoom(zoom + 1);
            bool outside = false;
            for (const GeoPoint &p : points)
                outside = outside || !frame.contains(map.toScreen(p));
            QVERIFY(outside);
        }
    }

    // New markers re-frame the view unless the viewport keeps it: then only setViewport frames,
    // and the centre and zoom the user panned and zoomed to stay, in either mode.
    void newMarkersAndTheUsersView_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<bool>("keepView");
        QTest::newRow("centre, re-framed") << false << false;
        QTest::newRow("centre, kept") << false << true;
        QTest::newRow("fit, re-framed") << true << false;
        QTest::newRow("fit, kept") << true << true;
    }
    void newMarkersAndTheUsersView()
    {
        QFETCH(bool, fit);
        QFETCH(bool, keepView);
        GeoMap map;
        map.resize(640, 420);
        MapViewport viewport = centerOn(kAlgiers, 10);
        if (fit)
            viewport.mode = MapViewport::Mode::Fit;
        viewport.keepView = keepView;
        // The third collar moves inside the others' box: a fit frames the same.
        const GeoPoint corner1{36.70, 3.00};
        const GeoPoint corner2{36.80, 3.10};
        const QList<MapMarker> herd{marker(u"1"_s, corner1), marker(u"2"_s, corner2),
                                    marker(u"3"_s, {36.75, 3.05})};
        // Markers go in before the viewport, so in every row setViewport does the first framing.
        map.setMarkers(herd);
        map.setViewport(viewport);
        const GeoPoint framed = map.center();
        const int framedZoom = map.zoom();

        // Right pans and plus zooms in; both are checked to have changed, so the final comparison
        // can tell a kept view from a re-framed one.
        QTest::keyClick(&map, Qt::Key_Right);
        QTest::keyClick(&map, Qt::Key_Plus);
        const GeoPoint panned = map.center();
        const int pannedZoom = map.zoom();
        QVERIFY(pannedZoom != framedZoom && std::abs(panned.lng - framed.lng) > 1e-4);

        // 36.76, 3.06 lies inside the box 36.70–36.80 × 3.00–3.10, so re-framing gives back the
        // framed centre and zoom in either mode.
        map.setMarkers({marker(u"1"_s, corner1), marker(u"2"_s, corner2), marker(u"3"_s, {36.76, 3.06})});
        const GeoPoint expected = keepView ? panned : framed;
        QCOMPARE(map.zoom(), keepView ? pannedZoom : framedZoom);
        QVERIFY2(std::abs(map.center().lat - expected.lat) < 1e-3 &&
                     std::abs(map.center().lng - expected.lng) < 1e-3,
                 qPrintable(u"%1, %2"_s.arg(map.center().lat).arg(map.center().lng)));
        // The markers are replaced even when the view is kept.
        QCOMPARE(map.markers().last().pos.lat, 36.76);
    }

    void clickGivesPosition_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        // A 512×512 map at zoom 1 shows the whole world.
        QTest::newRow("middle") << QPoint(256, 256) << 0.0 << 0.0;
        // 128 pixels west is a quarter of the 512-pixel world: −128/512·360 = −90°.
        QTest::newRow("quarter west") << QPoint(128, 256) << 0.0 << -90.0;
        // A quarter down the world: lat = atan(sinh(π·(1 − 2·0.25))) = atan(sinh(π/2)) ≈
        // 66.51326°.
        QTest::newRow("quarter north") << QPoint(256, 128) << 66.513260 << 0.0;
        QTest::newRow("south-east") << QPoint(384, 384) << -66.513260 << 90.0;
    }
    void clickGivesPosition()
    {
        QFETCH(QPoint, at);
        QFETCH(double, lat);
        QFETCH(double, lng);
        auto map = mapOf({512, 512}, {0, 0}, 1);
        QSignalSpy clicked(map.get(), &GeoMap::clicked);
        // A press and release with no movement emits clicked exactly once.
        QTest::mouseClick(map.get(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.size(), 1);
        const auto pos = clicked.first().first().value<GeoPoint>();
        QVERIFY2(std::abs(pos.lat - lat) < 1e-5 && std::abs(pos.lng - lng) < 1e-5,
                 qPrintable(u"%1, %2"_s.arg(pos.lat).arg(pos.lng)));
    }

    void keyboardPans_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<int>("zoom");
        // 80 pixels at zoom 1 (512 pixels for the world).
        QTest::newRow("right") << int(Qt::Key_Right) << 0.0 << 56.25 << 1;
        QTest::newRow("left") << int(Qt::Key_Left) << 0.0 << -56.25 << 1;
        // World y 256 − 80 = 176, so lat = atan(sinh(π·(1 − 2·176/512))) = atan(sinh(0.3125π)) ≈
        // 48.9225°.
        QTest::newRow("up") << int(Qt::Key_Up) << 48.922499 << 0.0 << 1;
        QTest::newRow("down") << int(Qt::Key_Down) << -48.922499 << 0.0 << 1;
        // Plus and minus change the zoom by one and keep the centre; minus from 1 reaches 0.
        QTest::newRow("plus zooms in") << int(Qt::Key_Plus) << 0.0 << 0.0 << 2;
        QTest::newRow("minus zooms out") << int(Qt::Key_Minus) << 0.0 << 0.0 << 0;
    }
    void keyboardPans()
    {
        QFETCH(int, key);
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(int, zoom);
        auto map = mapOf({512, 512}, {0, 0}, 1);
        QTest::keyClick(map.get(), Qt::Key(key));
        QCOMPARE(map->zoom(), zoom);
        QVERIFY2(std::abs(map->center().lat - lat) < 1e-5 && std::abs(map->center().lng - lng) < 1e-5,
                 qPrintable(u"%1, %2"_s.arg(map->center().lat).arg(map->center().lng)));
    }

    void wheelZoomKeepsPointUnderCursor_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("zoom");
        // 120 is one notch: 8 → 9.
        QTest::newRow("one notch in") << 120 << QPoint(100, 80) << 9;
        // −240 is two notches out: 8 → 6.
        QTest::newRow("two notches out") << -240 << QPoint(620, 400) << 6;
        // Half a notch does not change the zoom; the second half, sent below, brings it to 9.
        QTest::newRow("half notches add up") << 60 << QPoint(300, 50) << 8;
        // 2400 is 20 notches, which would pass kMaxZoom, so the zoom stops there and the point
        // under the cursor still holds.
        QTest::newRow("at the maximum nothing moves") << 120 * 20 << QPoint(10, 10) << kMaxZoom;
    }
    void wheelZoomKeepsPointUnderCursor()
    {
        QFETCH(int, delta);
        QFETCH(QPoint, cursor);
        QFETCH(int, zoom);
        auto map = mapOf({640, 420}, kAlgiers, 8);
        // The zoom is anchored at the cursor: the position under it before and after must agree to
        // 1e-7°.
        const GeoPoint before = map->toGeo(cursor);
        wheel(map.get(), cursor, delta);
        QCOMPARE(map->zoom(), zoom);
        const GeoPoint after = map->toGeo(cursor);
        QVERIFY2(
            std::abs(after.lat - before.lat) < 1e-7 && std::abs(after.lng - before.lng) < 1e-7,
            qPrintable(
                u"%1, %2 became %3, %4"_s.arg(before.lat).arg(before.lng).arg(after.lat).arg(after.lng)));
        // Only in the half-notch row: the leftover half adds up with another one to a full step.
        if (delta == 60) {
            wheel(map.get(), cursor, 60);
            QCOMPARE(map->zoom(), 9);
        }
    }

    void zoomButtons()
    {
        auto map = mapOf({400, 300}, kAlgiers, 8);
        auto *in = map->findChild<QAbstractButton *>(u"mapZoomIn"_s);
        auto *out = map->findChild<QAbstractButton *>(u"mapZoomOut"_s);
        QVERIFY(in && out);
        // Two steps in and one out: 8 → 10 → 9; the buttons zoom about the centre, so its latitude
        // stays.
        in->click();
        in->click();
        QCOMPARE(map->zoom(), 10);
        out->click();
        QCOMPARE(map->zoom(), 9);
        QVERIFY(std::abs(map->center().lat - kAlgiers.lat) < 1e-7);
    }

    void dragPans()
    {
        auto map = mapOf({512, 512}, {0, 0}, 1);
        QSignalSpy clicked(map.get(), &GeoMap::clicked);
        // Pressed at x 300 and released at 172, 128 pixels west in all, with a move in between; a
        // drag emits no click.
        QTest::mousePress(map.get(), Qt::LeftButton, {}, QPoint(300, 256));
        mouseMove(map.get(), QPoint(250, 256));
        mouseMove(map.get(), QPoint(172, 256));
        QTest::mouseRelease(map.get(), Qt::LeftButton, {}, QPoint(172, 256));
        // Dragged 128 pixels west: the view moved a quarter of the world east.
        QVERIFY(std::abs(map->center().lng - 90.0) < 1e-6);
        QCOMPARE(clicked.size(), 0);
    }

    void draggedPinEmitsItsNewPosition()
    {
        auto map = mapOf({600, 400}, kAlgiers, 12);
        map->setPin(kAlgiers);
        QSignalSpy dropped(map.get(), &GeoMap::pinDropped);
        QSignalSpy clicked(map.get(), &GeoMap::clicked);
        const QPointF tip = map->toScreen(kAlgiers);
        // The press is 20 pixels above the pin's tip, and the checks below show it moves the pin
        // rather than the map.
        const QPoint grab = (tip - QPointF(0, 20)).toPoint();
        QTest::mousePress(map.get(), Qt::LeftButton, {}, grab);
        mouseMove(map.get(), grab + QPoint(30, 20));
        mouseMove(map.get(), grab + QPoint(60, 40));
        QTest::mouseRelease(map.get(), Qt::LeftButton, {}, grab + QPoint(60, 40));
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(clicked.size(), 0);
        const auto pos = dropped.first().first().value<GeoPoint>();
        // The pin moves by the mouse's 60, 40 offset, so its new tip is tip + (60, 40); screen y
        // grows southwards, hence south-east of Algiers.
        const GeoPoint expected = map->toGeo(tip + QPointF(60, 40));
        QVERIFY(std::abs(pos.lat - expected.lat) < 1e-7 && std::abs(pos.lng - expected.lng) < 1e-7);
        QVERIFY(pos.lat < kAlgiers.lat && pos.lng > kAlgiers.lng);
        // The map's own pin now holds the dropped position.
        QCOMPARE(map->pin()->lat, pos.lat);
        // The map itself did not move.
        QCOMPARE(map->center(), kAlgiers);
    }

    void popupShowsMarkerAndLink()
    {
        auto map = mapOf({600, 450}, kAlgiers, 10);
        map->setViewport(centerOn(kAlgiers, 10));
        MapMarker farm = marker(u"f1"_s, kAlgiers);
        farm.style = MarkerStyle::Image;
        farm.image = u"/icons/farrm-icon.svg"_s;
        farm.label = u"Ferme Ben Ali"_s;
        farm.description = u"Bab Ezzouar, Dar El Beida, Alger"_s;
        farm.metadata = {{u"Propriétaire"_s, u"Karim"_s}, {u"Animaux"_s, u"12"_s}};
        farm.link = u"/elevages/detail?id=f1"_s;
        MapMarker unnamed = marker(u"f2"_s, {36.70, 3.20});
        unnamed.description = u"sans nom"_s;
        // f1 has a label, details and a link; f2 only a description; f3 nothing but its position.
        map->setMarkers({farm, unnamed, marker(u"f3"_s, {36.65, 2.90})});
        map->show();
        QVERIFY(QTest::qWaitForWindowExposed(map.get()));
        QSignalSpy details(map.get(), &GeoMap::detailsRequested);
        QSignalSpy markerClicked(map.get(), &GeoMap::markerClicked);

        // A click on the marker's screen position emits markerClicked and opens its pop-up.
        QTest::mouseClick(map.get(), Qt::LeftButton, {}, map->toScreen(kAlgiers).toPoint());
        QCOMPARE(markerClicked.size(), 1);
        QVERIFY(map->popup());
        QCOMPARE(map->popup()->findChild<QLabel *>(u"mapPopupTitle"_s)->text(), u"Ferme Ben Ali"_s);
        QCOMPARE(map->popup()->findChildren<QLabel *>(u"mapPopupCaption"_s).size(), 2);
        auto *button = map->popup()->findChild<QPushButton *>(u"mapPopupDetails"_s);
        QVERIFY(button);
        QCOMPARE(button->text(), u"Voir Détails"_s);
        button->click();
        QCOMPARE(details.size(), 1);
        QCOMPARE(details.first().first().toString(), u"/elevages/detail?id=f1"_s);

        // Without a label the header says so; without a link there is no button.
        map->openPopup(u"f2"_s);
        // A marker without a label gets this fixed title.
        QCOMPARE(map->popup()->findChild<QLabel *>(u"mapPopupTitle"_s)->text(), u"Location Phase"_s);
        QVERIFY(!map->popup()->findChild<QPushButton *>(u"mapPopupDetails"_s));

        // A marker with nothing to show opens nothing; a click on the bare map closes the pop-up.
        map->closePopup();
        // f3 has nothing to show, so clicking it opens no pop-up.
        QTest::mouseClick(map.get(), Qt::LeftButton, {}, map->toScreen({36.65, 2.90}).toPoint());
        QVERIFY(!map->popup());
        map->openPopup(u"f1"_s);
        // A point away from all three markers; clicking it closes the open pop-up.
        QTest::mouseClick(map.get(), Qt::LeftButton, {}, QPoint(580, 440));
        QVERIFY(!map->popup());
    }

    // Without tiles the map shows a grid on the theme's background, and its markers; tiles that
    // arrive cover the grid.
    void fallbackGrid_data()
    {
        QTest::addColumn<bool>("withProvider");
        QTest::addColumn<QColor>("tileColor");
        QTest::addColumn<QString>("theme");
        QTest::newRow("no provider") << false << QColor() << u"light"_s;
        QTest::newRow("no tile arrives") << true << QColor() << u"light"_s;
        QTest::newRow("no tile arrives, dark") << true << QColor() << u"dark"_s;
        QTest::newRow("tiles") << true << QColor(250, 0, 250) << u"light"_s;
    }
    void fallbackGrid()
    {
        QFETCH(bool, withProvider);
        QFETCH(QColor, tileColor);
        QFETCH(QString, theme);
        // The theme is set per row; init resets it to light before the next row.
        ui::Theme::apply(theme);
        SolidTiles tiles(tileColor);
        GeoMap map;
        // The first row has no provider at all; the others ask SolidTiles, which returns nothing
        // unless the colour is valid.
        map.setTileProvider(withProvider ? &tiles : nullptr);
        map.resize(600, 400);
        map.setView({36.0, 3.5}, 6); // grid every 2 degrees at this zoom
        const QColor badge(0xef, 0x44, 0x44);
        MapMarker collar = marker(u"c"_s, {35.0, 5.0});
        collar.style = MarkerStyle::Badge;
        collar.color = badge;
        map.setMarkers({collar});
        // The viewport repeats the view set above, so the framing does not move the grid lines
        // being sampled.
        map.setViewport(centerOn({36.0, 3.5}, 6));
        const QImage img = map.grab().toImage();
        const ui::Palette &pal = ui::Theme::current();

        // 4° is a grid line at 2-degree spacing; floor lands on the pixel column where the line is
        // drawn.
        const int meridian = int(std::floor(map.toScreen({36.0, 4.0}).x()));
        // Twenty pixels east of 3°, midway between the lines at 2° and 4°, where only background
        // shows.
        const int between = int(map.toScreen({36.0, 3.0}).x()) + 20;
        const int parallel = int(std::floor(map.toScreen({36.0, 3.5}).y()));
        // A row near the top, away from the marker and from the 36° parallel.
        const int row = 30;
        if (tileColor.isValid()) {
            // Tiles cover both the grid lines and the space between them.
            QCOMPARE(img.pixelColor(meridian, row), tileColor);
            QCOMPARE(img.pixelColor(between, row), tileColor);
            QVERIFY(!tiles.asked.isEmpty());
        } else {
            // Grid lines use the palette's border colour and the space between them surfaceAlt.
            QCOMPARE(img.pixelColor(meridian, row), pal.border);
            QCOMPARE(img.pixelColor(10, parallel), pal.border);
            QCOMPARE(img.pixelColor(between, row), pal.surfaceAlt);
        }
        // The marker is drawn either way.
        QCOMPARE(img.pixelColor(map.toScreen({35.0, 5.0}).toPoint()), badge);
    }

    void polygonsAndPermanentLabel()
    {
        ui::Theme::apply(u"dark"_s);
        const ui::Palette &pal = ui::Theme::current();
        GeoMap map;
        map.resize(600, 400);
        // The area spans 35.6–36.4 × 3.0–4.0 and is closed; the preview is an open three-point
        // line.
        map.setView({36.0, 3.5}, 8); // grid every half degree
        const QColor green(0x10, 0xb9, 0x81);
        MapPolygon area;
        area.vertices = {{35.6, 3.0}, {35.6, 4.0}, {36.4, 4.0}, {36.4, 3.0}};
        area.color = green;
        area.fillOpacity = 0.12;
        MapPolygon preview = area;
        preview.vertices = {{35.2, 2.4}, {35.5, 2.6}, {35.2, 2.8}};
        preview.closed = false;
        map.setPolygons({area, preview});
        const QImage img = map.grab().toImage();
        // Two units of slack per channel for rounding in the blend.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
                   std::abs(a.blue() - b.blue()) <= 2;
        };
        const QColor back = pal.surfaceAlt;
        // A 12% blend of the green over the background, e.g. the green channel gains 0.12·185 ≈
        // 22.2.
        const QColor tinted((1 - 0.12) * back.red() + 0.12 * green.red(),
                            (1 - 0.12) * back.green() + 0.12 * green.green(),
                            (1 - 0.12) * back.blue() + 0.12 * green.blue());
        // 36.2, 3.2 lies inside the rectangle and on no half-degree grid line.
        const QColor inside = img.pixelColor(map.toScreen({36.2, 3.2}).toPoint());
        QVERIFY2(near(inside, tinted), qPrintable(inside.name()));
        // 35.3, 4.2 lies outside the rectangle and away from the open line.
        QCOMPARE(img.pixelColor(map.toScreen({35.3, 4.2}).toPoint()), back);
        // An open line has no fill: inside the triangle it would close, the background.
        QCOMPARE(img.pixelColor(map.toScreen({35.3, 2.6}).toPoint()), back);
        // 35.275, 2.45 is a quarter of the way along the first segment, from 35.2, 2.4 to 35.5,
        // 2.6, so the line itself is drawn there.
        QVERIFY(img.pixelColor(map.toScreen({35.275, 2.45}).toPoint()) != back);

        // A permanent label stands above its marker.
        MapMarker home = marker(u"h"_s, {35.8, 2.7});
        home.style = MarkerStyle::Badge;
        home.color = QColor(0x25, 0x63, 0xeb);
        map.setMarkers({home});
        map.setViewport(centerOn({36.0, 3.5}, 8));
        // The same marker without and with a label; the changed pixels are counted in a
        // 121-pixel-wide band around it.
        const QImage bare = map.grab().toImage();
        home.permanentLabel = u"Votre position"_s;
        map.setMarkers({home});
        const QImage labelled = map.grab().toImage();
        const QPoint at = map.toScreen(home.pos).toPoint();
        int above = 0, below = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = at.x() - 60; x <= at.x() + 60; ++x)
                if (bare.pixel(x, y) != labelled.pixel(x, y))
                    ++(y < at.y() - 16 ? above : below);
        QVERIFY(above > 100);
        QCOMPARE(below, 0);
    }

    void tooltipOnHover()
    {
        auto map = mapOf({500, 400}, kAlgiers, 10);
        MapMarker collar = marker(u"c"_s, {36.70, 3.10});
        collar.style = MarkerStyle::Badge;
        collar.color = QColor(0x10, 0xb9, 0x81);
        // The rich-text tooltip is compared verbatim with what QToolTip shows.
        collar.tooltip = u"<b>🐄 A-12</b><br>36.70000, 3.10000"_s;
        map->setViewport(centerOn(kAlgiers, 10));
        map->setMarkers({collar});
        map->show();
        QVERIFY(QTest::qWaitForWindowExposed(map.get()));
        // Sends the ToolTip help event directly, as a hover would raise it.
        const auto hover = [&map](QPoint at) {
            QHelpEvent e(QEvent::ToolTip, at, map->mapToGlobal(at));
            QApplication::sendEvent(map.get(), &e);
        };
        // Five pixels off the marker's point still hits it.
        hover(map->toScreen(collar.pos).toPoint() + QPoint(5, 5));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), collar.tooltip);
        // A corner with no marker hides the tooltip; QTRY waits for it.
        hover(QPoint(20, 380));
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void attributionInTheTrailingCorner()
    {
        for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
            GeoMap map;
            map.setLayoutDirection(dir);
            map.resize(400, 300);
            map.setView({36.5, 3.5}, 6);
            const QImage img = map.grab().toImage();
            const QColor back = ui::Theme::current().surfaceAlt;
            // Bottom corners, just inside the 400 × 300 widget.
            const QPoint right(398, 296), left(1, 296);
            const QPoint trailing = dir == Qt::LeftToRight ? right : left;
            const QPoint leading = dir == Qt::LeftToRight ? left : right;
            // The attribution changes the trailing corner's pixel in either direction, while the
            // leading corner keeps the background.
            QVERIFY2(img.pixelColor(trailing) != back, dir == Qt::LeftToRight ? "LTR" : "RTL");
            QCOMPARE(img.pixelColor(leading), back);
        }
    }

    void visibleTilesOnly()
    {
        SolidTiles tiles(Qt::gray);
        GeoMap map;
        map.setTileProvider(&tiles);
        map.resize(500, 240);
        map.setView(mercator::fromWorld({1280, 640}, 3),
                    3); // world pixels 1030–1530 × 520–760: tiles (4,2), (5,2)
        (void)map.grab();
        // With 256-pixel tiles, 1030/256 ≈ 4.02 and 1530/256 ≈ 5.98 give columns 4 and 5, while
        // 520/256 ≈ 2.03 and 760/256 ≈ 2.97 give row 2 only.
        QSet<QPair<int, int>> asked;
        for (const TileKey &k : tiles.asked) {
            // Every request is at the view's zoom.
            QCOMPARE(k.z, 3);
            asked.insert({k.x, k.y});
        }
        // Exactly the two visible tiles are asked for, none beyond the view.
        QCOMPARE(asked, (QSet<QPair<int, int>>{{4, 2}, {5, 2}}));
    }
};

QTEST_MAIN(TestGeoMap)
#include "tst_geo_map.moc"
