// The collar monitor's boundary map: drawing, validating, cancelling and clearing the farm
// boundary kept in ruvana.json, the collar markers green inside and red outside, the status line,
// "Ma position" and the default view.
#include "core/state/KeyValueFile.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/map/GeoMap.h"
#include "ui/monitor/BoundaryMap.h"
#include "ui/monitor/CollarEntries.h"
#include "ui/monitor/Geofence.h"
#include "ui/monitor/MonitorScreen.h"

#include "UiFixture.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;
using namespace hestal::ui::monitor;
using namespace Qt::StringLiterals;
using hestal::ui::map::GeoMap;
using hestal::ui::map::GeoPoint;

namespace {

// A square of 0.1 degrees with its vertices in drawing order, from (36.0, 3.0) to (36.1, 3.1). A
// collar at 36.05, 3.05 falls inside it and one at 36.2, 3.05 falls outside, north of it.
const QVector<GeoPoint> kSquare{{36.0, 3.0}, {36.0, 3.1}, {36.1, 3.1}, {36.1, 3.0}};

// Builds the JSON object that CollarEntries::onFrame takes. Only the collar number and the
// position vary. The port, the reception time 08:05:09 (which the tooltip check looks for) and the
// year are fixed.
QJsonObject framePayload(const QString &animal, double lat, double lng)
{
    SensorFrame f;
    f.com_port = u"COM3"_s;
    f.animal_number = animal;
    f.timestamp_reception = u"2025-03-07T08:05:09Z"_s;
    f.latitude = lat;
    f.longitude = lng;
    f.year = 2025;
    return f.toJson();
}

// Keeps the UI fixture, which owns the database paths, alive for the whole test, together with the
// window and its MonitorScreen. Calling open() again assigns a new window, and the unique_ptr
// destroys the previous one, so pointers taken from the old window must not be used after that.
struct MapFixture {
    UiFixture f;
    std::unique_ptr<ui::MainWindow> window;
    MonitorScreen *screen = nullptr;

    // Opens the monitor route at a fixed size, finds the MonitorScreen and clicks the "tab_carte"
    // tab. Events are then processed so that the map tab is shown before boundaryMap() is
    // returned. It returns nullptr when no MonitorScreen exists, and each test checks for that
    // with QVERIFY.
    BoundaryMap *open()
    {
        window = f.window(u"/iot-monitor"_s);
        window->resize(1280, 900);
        screen = window->findChild<MonitorScreen *>();
        if (!screen)
            return nullptr;
        auto *tab = screen->findChild<QPushButton *>(u"tab_carte"_s);
        QTest::mouseClick(tab, Qt::LeftButton);
        QCoreApplication::processEvents();
        return screen->boundaryMap();
    }
    // stored() reads the boundary through BoundaryFile, as the next opening would read it.
    // storedRaw() reads the farm_boundary key as raw JSON, which lets a test tell an empty array
    // apart from other contents.
    QVector<GeoPoint> stored() const { return BoundaryFile(f.database.paths().ruvanaStore()).load(); }
    QJsonValue storedRaw() const
    {
        KeyValueFile file(f.database.paths().ruvanaStore());
        return file.get(u"farm_boundary"_s);
    }
};

// The failure messages carry the button's objectName. A button that is missing, hidden or disabled
// is reported instead of being clicked.
void click(QWidget *root, const QString &name)
{
    auto *b = root->findChild<QPushButton *>(name);
    QVERIFY2(b, qPrintable(name));
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The point is in widget pixels. In drawing mode, each click adds the geographic point under it as
// a draft vertex.
void clickMap(GeoMap *map, const QPoint &at)
{
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, at);
}

// Searches linearly by marker id. It returns nullptr when no marker has that id, which is how a
// collar without a position is shown to have no marker.
const ui::map::MapMarker *markerOf(GeoMap *map, const QString &id)
{
    for (const auto &m : map->markers())
        if (m.id == id)
            return &m;
    return nullptr;
}

} // namespace

class TestMonitorMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultView();
    void drawAndValidate();
    void cancelKeepsTheBoundaryInForce();
    void clearAfterConfirmation();
    void markersFollowTheBoundary();
    void readingsKeepTheUsersView();
    void myPosition();
};

// With no boundary stored, the map opens at zoom 6 on 28.0339, 1.6596. The status line and the
// clear button stay hidden.
void TestMonitorMap::defaultView()
{
    MapFixture m;
    BoundaryMap *map = m.open();
    QVERIFY(map);
    GeoMap *geo = map->geoMap();
    QCOMPARE(geo->objectName(), u"ruvana-map"_s);
    QVERIFY(geo->minimumHeight() >= 480);
    QCOMPARE(geo->zoom(), 6);
    // The centre is a pair of doubles, so it is compared within 1e-6 rather than exactly.
    QVERIFY(std::abs(geo->center().lat - 28.0339) < 1e-6 && std::abs(geo->center().lng - 1.6596) < 1e-6);
    FIND(QLabel, status, map, u"mapStatus"_s);
    // isVisibleTo(map) checks visibility relative to the map widget, so the result does not depend
    // on whether the top-level window is on screen.
    QVERIFY(!status->isVisibleTo(map));
    QVERIFY(!map->findChild<QPushButton *>(u"mapClear"_s)->isVisibleTo(map));
}

// Drawing shows the dots and the dashed preview; validating needs 3 vertices, saves the polygon
// and shows the saved badge for a moment.
void TestMonitorMap::drawAndValidate()
{
    MapFixture m;
    BoundaryMap *map = m.open();
    QVERIFY(map);
    GeoMap *geo = map->geoMap();
    // Entering drawing mode makes the validate button and the hint appear.
    click(map, u"mapDraw"_s);
    QVERIFY(map->drawing());
    FIND(QPushButton, validate, map, u"mapValidate"_s);
    QVERIFY(map->findChild<QLabel *>(u"mapHint"_s)->isVisibleTo(map));
    clickMap(geo, {200, 200});
    clickMap(geo, {400, 200});
    // After two clicks the draft has 2 vertices. The button shows the count but stays disabled,
    // because validating needs at least 3.
    QCOMPARE(map->draft().size(), 2);
    QCOMPARE(validate->text(), u"✓ Valider (2 pts)"_s);
    QVERIFY(!validate->isEnabled());
    // Even an unfinished draft is drawn as a single polygon, with dots on its vertices and a dash
    // pattern marking it as a preview.
    QCOMPARE(geo->polygons().size(), 1);
    QVERIFY(geo->polygons().first().vertexDots);
    QVERIFY(!geo->polygons().first().dashes.isEmpty());
    QTest::mouseClick(validate, Qt::LeftButton); // disabled: nothing
    QVERIFY(map->drawing());

    // The third vertex is the one that enables the button.
    clickMap(geo, {300, 350});
    QCOMPARE(validate->text(), u"✓ Valider (3 pts)"_s);
    QVERIFY(validate->isEnabled());
    // The draft is copied before validating, so it can be compared with what was saved and drawn
    // afterwards.
    const QVector<GeoPoint> drawn = map->draft();
    QTest::mouseClick(validate, Qt::LeftButton);
    QVERIFY(!map->drawing());
    QCOMPARE(m.stored(), drawn);
    QCOMPARE(geo->polygons().size(), 1);
    // Once validated, the polygon is drawn solid, with no dashes, using exactly the drawn
    // vertices.
    QVERIFY(geo->polygons().first().dashes.isEmpty());
    QCOMPARE(geo->polygons().first().vertices, drawn);
    FIND(QLabel, saved, map, u"mapSaved"_s);
    QVERIFY(saved->isVisibleTo(map));
    // QTRY_VERIFY polls until its timeout, so the saved badge must hide by itself within that
    // time.
    QTRY_VERIFY(!saved->isVisibleTo(map));
    FIND(QLabel, status, map, u"mapStatus"_s);
    // The status line shows the vertex count and the centre from boundaryCentre, each coordinate
    // with 3 decimals.
    const GeoPoint c = boundaryCentre(drawn);
    QCOMPARE(status->text(), u"Périmètre: 3 points · Centre: %1, %2"_s.arg(QString::number(c.lat, 'f', 3),
                                                                           QString::number(c.lng, 'f', 3)));
    QVERIFY(map->findChild<QPushButton *>(u"mapClear"_s)->isVisibleTo(map));
}

// "✕ Annuler" leaves drawing mode and keeps the boundary in force, in the file and after reopening.
void TestMonitorMap::cancelKeepsTheBoundaryInForce()
{
    MapFixture m;
    // The boundary is saved before opening, so the map loads it when it is built.
    QVERIFY(BoundaryFile(m.f.database.paths().ruvanaStore()).save(kSquare));
    BoundaryMap *map = m.open();
    QVERIFY(map);
    GeoMap *geo = map->geoMap();
    QCOMPARE(geo->polygons().size(), 1);
    click(map, u"mapDraw"_s);
    // One draft vertex is added and then thrown away by cancelling.
    clickMap(geo, {100, 100});
    click(map, u"mapCancel"_s);
    QVERIFY(!map->drawing());
    QCOMPARE(m.stored(), kSquare);
    QCOMPARE(geo->polygons().size(), 1);
    QCOMPARE(geo->polygons().first().vertices, kSquare);
    // The collar entries keep the square as well, so the inside and outside tests are unchanged.
    QCOMPARE(m.screen->entries().boundary(), kSquare);

    // Reopening builds a new window, which reads the boundary from the file again.
    map = m.open();
    QVERIFY(map);
    QCOMPARE(map->geoMap()->polygons().first().vertices, kSquare);
    QCOMPARE(m.screen->entries().boundary(), kSquare);
}

void TestMonitorMap::clearAfterConfirmation()
{
    MapFixture m;
    QVERIFY(BoundaryFile(m.f.database.paths().ruvanaStore()).save(kSquare));
    BoundaryMap *map = m.open();
    QVERIFY(map);
    // The hook answers confirmation prompts in place of the user. answerNext(false) refuses the
    // first prompt.
    ui::ConfirmHook hook;
    hook.answerNext(false);
    click(map, u"mapClear"_s);
    // Refusing records exactly one question and leaves the file holding the square.
    QCOMPARE(hook.asked().size(), 1);
    QCOMPARE(m.stored(), kSquare);
    hook.answerNext(true);
    click(map, u"mapClear"_s);
    // After confirming, the key holds an empty array rather than the old vertices. The polygon,
    // the clear button and the entries' boundary all go with it.
    QCOMPARE(m.storedRaw(), QJsonValue(QJsonArray{}));
    QVERIFY(map->geoMap()->polygons().isEmpty());
    QVERIFY(!map->findChild<QPushButton *>(u"mapClear"_s)->isVisibleTo(map));
    QVERIFY(m.screen->entries().boundary().isEmpty());
}

// Collars with a position are badges: green with a cow inside, red pulsing outside; without a
// boundary every one is inside; a collar without a position has none.
void TestMonitorMap::markersFollowTheBoundary()
{
    MapFixture m;
    BoundaryMap *map = m.open();
    QVERIFY(map);
    GeoMap *geo = map->geoMap();
    auto &events = m.screen->entries();
    events.onFrame(framePayload(u"1"_s, 36.05, 3.05));
    events.onFrame(framePayload(u"2"_s, 36.2, 3.05));
    // Collar 3 reports 0, 0, which counts as having no position, so it gets no marker. That leaves
    // 2 markers.
    events.onFrame(framePayload(u"3"_s, 0, 0));
    QCOMPARE(geo->markers().size(), 2);
    QVERIFY(!markerOf(geo, u"3"_s));
    // Before any boundary is set, collar 2 is still green even though it lies north of the square.
    QCOMPARE(markerOf(geo, u"2"_s)->color, QColor(0x10, 0xb9, 0x81));

    // setBoundary re-tests the markers already shown, without any new reading.
    QVERIFY(BoundaryFile(m.f.database.paths().ruvanaStore()).save(kSquare));
    events.setBoundary(kSquare);
    const auto *in = markerOf(geo, u"1"_s);
    const auto *out = markerOf(geo, u"2"_s);
    QVERIFY(in && out);
    QCOMPARE(in->color, QColor(0x10, 0xb9, 0x81));
    QCOMPARE(in->symbol, u"🐄"_s);
    QVERIFY(!in->pulse);
    QCOMPARE(out->color, QColor(0xef, 0x44, 0x44));
    QCOMPARE(out->symbol, u"🚨"_s);
    QVERIFY(out->pulse);
    // The tooltip carries the collar number in bold, the position with 5 decimals and the
    // reception time.
    QVERIFY2(out->tooltip.contains(u"<b>🐄 2</b>"_s) && out->tooltip.contains(u"36.20000, 3.05000"_s) &&
                 out->tooltip.contains(u"08:05:09"_s),
             qPrintable(out->tooltip));

    // Back inside, green again.
    events.onFrame(framePayload(u"2"_s, 36.05, 3.06));
    QCOMPARE(markerOf(geo, u"2"_s)->color, QColor(0x10, 0xb9, 0x81));
}

// Readings move the markers, never the view the user panned and zoomed to.
void TestMonitorMap::readingsKeepTheUsersView()
{
    MapFixture m;
    BoundaryMap *map = m.open();
    QVERIFY(map);
    GeoMap *geo = map->geoMap();
    auto &events = m.screen->entries();
    events.onFrame(framePayload(u"1"_s, 36.05, 3.05));
    // The right arrow pans and the plus key zooms from 6 to 7. The check that follows confirms the
    // longitude moved by more than 1e-3.
    QTest::keyClick(geo, Qt::Key_Right);
    QTest::keyClick(geo, Qt::Key_Plus);
    const GeoPoint panned = geo->center();
    QCOMPARE(geo->zoom(), 7);
    QVERIFY(std::abs(panned.lng - 1.6596) > 1e-3);

    // One reading moves a known collar and one adds a new collar. Neither of them may recentre or
    // zoom the map.
    events.onFrame(framePayload(u"1"_s, 36.06, 3.05));
    events.onFrame(framePayload(u"2"_s, 36.2, 3.05));
    QCOMPARE(geo->zoom(), 7);
    QVERIFY(std::abs(geo->center().lat - panned.lat) < 1e-9 &&
            std::abs(geo->center().lng - panned.lng) < 1e-9);
    QCOMPARE(markerOf(geo, u"1"_s)->pos.lat, 36.06);
    QVERIFY(markerOf(geo, u"2"_s));
}

void TestMonitorMap::myPosition()
{
    MapFixture m;
    BoundaryMap *map = m.open();
    QVERIFY(map);
    std::function<void(std::optional<GeoPoint>)> answer;
    // The real position request is replaced by one that only stores the callback, so the test
    // decides when an answer arrives and what it holds. Each click stores a new callback.
    map->setPositionRequest(
        [&](QObject *, std::function<void(std::optional<GeoPoint>)> done) { answer = done; });
    FIND(QPushButton, locate, map, u"mapMyLocation"_s);
    QCOMPARE(locate->text(), u"Ma position"_s);
    QTest::mouseClick(locate, Qt::LeftButton);
    // While the answer is pending, the button shows that it is locating.
    QCOMPARE(locate->text(), u"Localisation…"_s);
    QVERIFY(answer);
    // A failure only ends the waiting.
    answer(std::nullopt);
    QCOMPARE(locate->text(), u"Ma position"_s);
    QCOMPARE(map->geoMap()->zoom(), 6);

    QTest::mouseClick(locate, Qt::LeftButton);
    // A position zooms the map to 15, centres it there and adds a "home" marker labelled "Votre
    // position".
    answer(GeoPoint{36.7525, 3.042});
    QCOMPARE(map->geoMap()->zoom(), 15);
    QVERIFY(std::abs(map->geoMap()->center().lat - 36.7525) < 1e-6);
    const auto *home = markerOf(map->geoMap(), u"home"_s);
    QVERIFY(home);
    QCOMPARE(home->symbol, u"🏡"_s);
    QCOMPARE(home->permanentLabel, u"Votre position"_s);
}

QTEST_MAIN(TestMonitorMap)
#include "tst_monitor_map.moc"
