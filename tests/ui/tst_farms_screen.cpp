// The farms screen driven through its widgets: the count line and the empty state, the animal
// figures the cards show, the filter bar (search, location pop-over, chips, sort, direction),
// the map view and the new-farm dialog online and offline.
#include "UiFixture.h"
#include "core/regions/RegionTable.h"
#include "ui/dashboard/DashboardScreen.h"
#include "ui/farms/FarmFilterBar.h"
#include "ui/farms/FarmListModel.h"
#include "ui/farms/FarmLocationPopover.h"
#include "ui/farms/FarmsScreen.h"
#include "ui/farms/NewFarmDialog.h"
#include "ui/kit/Badge.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/FilterChipRow.h"
#include "ui/kit/FilterSelect.h"
#include "ui/kit/PlaceSearch.h"
#include "ui/kit/RegionCascade.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/map/GeoMap.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;
using ui::FarmsScreen;

namespace {

// Input for addFarm. The fields are in brace-initialisation order, so a test can give only the id
// and name and take the defaults: a position at 36.5, 3.5 and an update time of 2024-01-01. A null
// variant or 0.0 overrides the position.
struct Farm {
    QString id = {}, name = {}, wilaya = {}, daira = {}, baladiya = {};
    QVariant lat = 36.5, lng = 3.5;
    QString updated = QStringLiteral("2024-01-01T00:00:00.000Z");
};

// Inserts one farm through SQL with animals_count and archived_animals_count at 0 and
// purchased_animals_count at 4. figuresFollowTheLocalAnimals still expects 3 and 1 from the store,
// taken from the animals table rather than from these zeros.
void addFarm(UiFixture &f, const Farm &farm)
{
    f.database.db().execute(
        QStringLiteral(
            "INSERT INTO elevages(id, name, wilaya, daira, baladiya, latitude, longitude, "
            "animals_count, archived_animals_count, purchased_animals_count, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, 0, 4, '2024-01-01T00:00:00.000Z', ?8)"),
        {farm.id, farm.name, farm.wilaya, farm.daira, farm.baladiya, farm.lat, farm.lng, farm.updated});
}

// Inserts one animal whose name is its id, since ?1 is used twice. sortie and deleted_at stay NULL
// unless given.
void addAnimal(UiFixture &f, const QString &id, const QString &farm, const QVariant &sortie,
               const QVariant &deletedAt = {})
{
    f.database.db().execute(
        QStringLiteral(
            "INSERT INTO animals(id, name, elevage_id, sortie, deleted_at, created_at, updated_at) "
            "VALUES (?1, ?1, ?2, ?3, ?4, '2024-01-01', '2024-01-01')"),
        {id, farm, sortie, deletedAt});
}

// Farm names in the model's order, which is the order the list shows.
QStringList names(FarmsScreen *screen)
{
    QStringList out;
    for (const Row &r : screen->model()->farms())
        out << r.value(QLatin1String("name")).toString();
    return out;
}

// Opens the list at "/elevages" and waits for its first read to end. Returns null when there is no
// screen, or when the read is still running at qWaitFor's default five seconds, so the caller's
// QVERIFY fails.
FarmsScreen *openScreen(UiFixture &f, std::unique_ptr<ui::MainWindow> &w)
{
    w = f.window(QStringLiteral("/elevages"));
    auto *screen = w->findChild<FarmsScreen *>(QStringLiteral("farmsScreen"));
    if (screen && !QTest::qWaitFor([screen] { return !screen->isLoading(); }))
        return nullptr;
    return screen;
}

// Selects by visible text and emits activated by hand, since setCurrentIndex alone does not emit
// the signal a user's choice raises.
void choose(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    Q_EMIT box->activated(i);
}

} // namespace

class TestFarmsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Zero, one and two farms: the count is singular for one and plural for two. It goes unused
    // for zero, where the empty state shows instead.
    void countLineAndEmptyState_data()
    {
        QTest::addColumn<int>("farms");
        QTest::addColumn<QString>("count");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1 élevage trouvé");
        QTest::newRow("two") << 2 << QStringLiteral("2 élevages trouvés");
    }
    void countLineAndEmptyState()
    {
        QFETCH(int, farms);
        QFETCH(QString, count);
        UiFixture f;
        for (int i = 0; i < farms; ++i)
            addFarm(f, {QStringLiteral("f%1").arg(i), QStringLiteral("Ferme %1").arg(i)});
        std::unique_ptr<ui::MainWindow> w;
        FarmsScreen *screen = openScreen(f, w);
        QVERIFY(screen);
        FIND(QWidget, empty, screen, QStringLiteral("farmsEmpty"));
        FIND(QLabel, countLine, screen, QStringLiteral("farmsCount"));
        // The empty state is visible exactly when there are no farms; the count line is checked
        // only otherwise.
        QCOMPARE(empty->isVisible(), farms == 0);
        if (farms == 0) {
            FIND(QLabel, heading, empty, QStringLiteral("emptyHeading"));
            QCOMPARE(heading->text(), QStringLiteral("Aucun élevage trouvé"));
        } else {
            QVERIFY(countLine->isVisible());
            QCOMPARE(countLine->text(), count);
        }
    }

    // Cards, detail and dashboard show the farm's animals as the local database holds them:
    // without exit for "Total", with exit for "Archivés"; "Achetés" stays the stored column.
    void figuresFollowTheLocalAnimals()
    {
        UiFixture f;
        addFarm(f, {QStringLiteral("farm"), QStringLiteral("Ferme du Sahel")});
        // A second farm, so an animal on it can be shown not to count for the first.
        addFarm(f, {QStringLiteral("other"), QStringLiteral("Ferme Voisine")});
        for (int i = 0; i < 3; ++i)
            addAnimal(f, QStringLiteral("a%1").arg(i), QStringLiteral("farm"), {});
        // An animal that left by sale, an animal deleted on the farm, and a plain animal on the
        // other farm.
        addAnimal(f, QStringLiteral("sold"), QStringLiteral("farm"), QStringLiteral("VENTE"));
        addAnimal(f, QStringLiteral("gone"), QStringLiteral("farm"), {}, QStringLiteral("2024-02-01"));
        addAnimal(f, QStringLiteral("elsewhere"), QStringLiteral("other"), {});

        const auto farm = f.store.elevages.get(QStringLiteral("farm"));
        QVERIFY(farm);
        // Of the five animals on "farm", the three plain ones make animals_count 3. The sold one
        // alone makes archived 1, and the deleted one counts nowhere. Purchased stays the column's
        // 4 although five animals exist.
        QCOMPARE(farm->value(QLatin1String("animals_count")).toInt(), 3);
        QCOMPARE(farm->value(QLatin1String("archived_animals_count")).toInt(), 1);
        QCOMPARE(farm->value(QLatin1String("purchased_animals_count")).toInt(), 4);

        std::unique_ptr<ui::MainWindow> w;
        FarmsScreen *screen = openScreen(f, w);
        QVERIFY(screen);
        // The row is found by the position of its name in the model's list, so the test does not
        // depend on the sort.
        const QModelIndex first =
            screen->model()->index(names(screen).indexOf(QStringLiteral("Ferme du Sahel")));
        const Row shown = first.data(ui::FarmListModel::FarmRole).value<Row>();
        QCOMPARE(shown.value(QLatin1String("animals_count")).toInt(), 3);
        QCOMPARE(shown.value(QLatin1String("archived_animals_count")).toInt(), 1);

        w->open(QStringLiteral("/dashboard"));
        auto *dashboard = w->findChild<ui::DashboardScreen *>(QStringLiteral("dashboardScreen"));
        QVERIFY(dashboard);
        // Wait until the dashboard leaves its waiting phase before reading its badges.
        QTRY_VERIFY(dashboard->phase() != ui::DashboardScreen::Phase::Waiting);
        QStringList badges;
        for (auto *b : dashboard->findChildren<ui::Badge *>(QStringLiteral("farmBadge")))
            badges << b->text();
        // Either wording of the count is accepted, as long as it reads 3; the message lists every
        // badge.
        QVERIFY2(badges.contains(QStringLiteral("3 animaux")) || badges.contains(QStringLiteral("3 animal")),
                 qPrintable(badges.join(QLatin1Char('|'))));
    }

    // Every wilaya of the region table is offered, in its order, so a farm in wilaya 58 is found.
    void wilayaFilterOffersEveryWilaya()
    {
        UiFixture f;
        // The El Menia farm gives wilaya, daïra and commune; the Blida farm has only a wilaya.
        addFarm(f, {QStringLiteral("a"), QStringLiteral("Ferme Menia"), QStringLiteral("El Menia"),
                    QStringLiteral("El Menia"), QStringLiteral("Hassi Gara")});
        addFarm(f, {QStringLiteral("b"), QStringLiteral("Ferme Blida"), QStringLiteral("Blida")});
        std::unique_ptr<ui::MainWindow> w;
        FarmsScreen *screen = openScreen(f, w);
        QVERIFY(screen);
        ui::FarmLocationPopover *pop = screen->filterBar()->popover();
        QStringList expected;
        // Expected values: the labelFr of every wilaya in the region table's order, 58 in all.
        for (const QJsonValue &v : RegionTable::instance().wilayas())
            expected << v.toObject().value(QLatin1String("labelFr")).toString();
        QCOMPARE(expected.size(), 58);
        QCOMPARE(pop->wilayaSelect()->values(), expected);

        // The pop-over is opened before choosing, as a user would.
        screen->filterBar()->openPopover();
        choose(pop->wilayaSelect(), QStringLiteral("El Menia"));
        FIND(QPushButton, apply, pop, QStringLiteral("farmsApply"));
        // Apply reads with the chosen wilaya and closes the pop-over.
        QTest::mouseClick(apply, Qt::LeftButton);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(names(screen), QStringList{QStringLiteral("Ferme Menia")});
        QVERIFY(!pop->isVisible());
    }

    // Choosing a wilaya loads the daïras of the stored farms under it and empties what was
    // chosen below; the commune list stays disabled until a daïra is chosen. Chips follow the
    // chosen levels and removing one queries at once with the levels left.
    void locationLevelsAndChips()
    {
        UiFixture f;
        // Two Blida farms under different daïras, and one Oran farm.
        addFarm(f, {QStringLiteral("a"), QStringLiteral("Ferme A"), QStringLiteral("Blida"),
                    QStringLiteral("Boufarik"), QStringLiteral("Soumaa")});
        addFarm(f, {QStringLiteral("b"), QStringLiteral("Ferme B"), QStringLiteral("Blida"),
                    QStringLiteral("Mouzaia"), QStringLiteral("Chiffa")});
        addFarm(f, {QStringLiteral("c"), QStringLiteral("Ferme C"), QStringLiteral("Oran"),
                    QStringLiteral("Arzew"), QStringLiteral("Arzew")});
        std::unique_ptr<ui::MainWindow> w;
        FarmsScreen *screen = openScreen(f, w);
        QVERIFY(screen);
        ui::FarmLocationPopover *pop = screen->filterBar()->popover();
        screen->filterBar()->openPopover();
        // Before any wilaya is chosen, the daïra select is disabled.
        QVERIFY(!pop->dairaSelect()->isEnabled());
        choose(pop->wilayaSelect(), QStringLiteral("Blida"));
        // The daïras offered come from the stored farms under Blida, not from every daïra the
        // region table holds.
        QCOMPARE(pop->dairaSelect()->values(),
                 (QStringList{QStringLiteral("Boufarik"), QStringLiteral("Mouzaia")}));
        QVERIFY(!pop->communeSelect()->isEnabled());
        choose(pop->dairaSelect(), QStringLiteral("Boufarik"));
        QCOMPARE(pop->communeSelect()->values(), QStringList{QStringLiteral("Soumaa")});
        choose(pop->communeSelect(), QStringLiteral("Soumaa"));
        FIND(QLabel, badge, screen, QStringLiteral("farmsFilterBadge"));
        // The badge counts the chosen levels: wilaya, daïra and commune make 3.
        QCOMPARE(badge->text(), QStringLiteral("3"));
        FIND(ui::FilterChipRow, chips, screen, QStringLiteral("farmsChips"));
        // One chip per chosen level, in level order.
        QCOMPARE(chips->keys(),
                 (QStringList{QStringLiteral("wilaya"), QStringLiteral("daira"), QStringLiteral("commune")}));

        // A new wilaya empties the daïra and commune, disables the commune list again and offers
        // only Oran's daïra.
        choose(pop->wilayaSelect(), QStringLiteral("Oran"));
        QCOMPARE(pop->daira(), QString());
        QCOMPARE(pop->commune(), QString());
        QVERIFY(!pop->communeSelect()->isEnabled());
        QCOMPARE(pop->dairaSelect()->values(), QStringList{QStringLiteral("Arzew")});
        choose(pop->wilayaSelect(), QStringLiteral("Blida"));
        choose(pop->dairaSelect(), QStringLiteral("Mouzaia"));
        FIND(QPushButton, apply, pop, QStringLiteral("farmsApply"));
        // Blida with Mouzaia leaves only Ferme B.
        QTest::mouseClick(apply, Qt::LeftButton);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(names(screen), QStringList{QStringLiteral("Ferme B")});

        // Removing the daïra chip keeps the wilaya and reads again.
        FIND(QToolButton, dairaChip, chips, QStringLiteral("filterChip_daira"));
        QTest::mouseClick(dairaChip, Qt::LeftButton);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->filter().wilaya, QStringLiteral("Blida"));
        QCOMPARE(screen->filter().daira, QString());
        // With the daïra gone, both Blida farms match.
        QCOMPARE(names(screen).size(), 2);

        // Reset clears the levels and the sort, and reads with the search alone.
        screen->filterBar()->openPopover();
        FIND(QPushButton, reset, pop, QStringLiteral("farmsReset"));
        QTest::mouseClick(reset, Qt::LeftButton);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(names(screen).size(), 3);
        // With no level chosen, the badge is hidden.
        QVERIFY(!badge->isVisible());
    }

    void searchSortAndDirection()
    {
        UiFixture f;
        // The three farms differ only in name and update time: Bouzid in March, Amrani in January,
        // Cherif Bou in February.
        addFarm(f, {QStringLiteral("a"),
                    QStringLiteral("Bouzid"),
                    {},
                    {},
                    {},
                    36.5,
                    3.5,
                    QStringLiteral("2024-03-01T00:00:00.000Z")});
        addFarm(f, {QStringLiteral("b"),
                    QStringLiteral("Amrani"),
                    {},
                    {},
                    {},
                    36.5,
                    3.5,
                    QStringLiteral("2024-01-01T00:00:00.000Z")});
        addFarm(f, {QStringLiteral("c"),
                    QStringLiteral("Cherif Bou"),
                    {},
                    {},
                    {},
                    36.5,
                    3.5,
                    QStringLiteral("2024-02-01T00:00:00.000Z")});
        std::unique_ptr<ui::MainWindow> w;
        FarmsScreen *screen = openScreen(f, w);
        QVERIFY(screen);
        // The default order is update time, newest first.
        QCOMPARE(names(screen), (QStringList{QStringLiteral("Bouzid"), QStringLiteral("Cherif Bou"),
                                             QStringLiteral("Amrani")}));
        FIND(QComboBox, sort, screen, QStringLiteral("farmsSort"));
        // The direction set before is kept when the sort field changes, and the tooltip shows the
        // direction in force.
        choose(sort, QStringLiteral("Nom (A→Z)"));
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(names(screen).first(), QStringLiteral("Cherif Bou")); // by name, descending
        FIND(QToolButton, direction, screen, QStringLiteral("farmsDirection"));
        QCOMPARE(direction->toolTip(), QStringLiteral("Décroissant"));
        // One click turns the order to ascending: Amrani, Bouzid, Cherif Bou.
        QTest::mouseClick(direction, Qt::LeftButton);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(direction->toolTip(), QStringLiteral("Croissant"));
        QCOMPARE(names(screen), (QStringList{QStringLiteral("Amrani"), QStringLiteral("Bouzid"),
                                             QStringLiteral("Cherif Bou")}));

        FIND(ui::SearchBox, search, screen, QStringLiteral("farmsSearch"));
        // "bou" matches "Bouzid" and "Cherif Bou" whatever the case or position of the match, but
        // not "Amrani".
        QTest::keyClicks(search, QStringLiteral("bou"));
        // The filter is polled for the typed text before the read is awaited.
        QTRY_COMPARE(screen->filter().search, QStringLiteral("bou"));
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(names(screen), (QStringList{QStringLiteral("Bouzid"), QStringLiteral("Cherif Bou")}));
        // The search leaves the chosen sort field and direction as they were.
        QCOMPARE(screen->filter().sortBy, QStringLiteral("name"));
        QCOMPARE(screen->filter().sortOrder, QStringLiteral("asc"));
    }

    // A farm without coordinates is counted but has no marker.
    void mapMarksFarmsWithCoordinates()
    {
        UiFixture f;
        // "Placée" has a wilaya and a commune but no daïra, and keeps the default position.
        addFarm(f, {QStringLiteral("a"),
                    QStringLiteral("Placée"),
                    QStringLiteral("Blida"),
                    {},
                    QStringLiteral("Chiffa")});
        addFarm(f,
                {QStringLiteral("b"), QStringLiteral("Sans position"), {}, {}, {}, QVariant(), QVariant()});
        // A position of 0, 0 yields no marker either.
        addFarm(f, {QStringLiteral("c"), QStringLiteral("Zéro"), {}, {}, {}, 0.0, 0.0});
        std::unique_ptr<ui::MainWindow> w;
        FarmsScreen *screen = openScreen(f, w);
        QVERIFY(screen);
        FIND(QPushButton, mapButton, screen, QStringLiteral("farmsMapButton"));
        QTest::mouseClick(mapButton, Qt::LeftButton);
        FIND(ui::map::GeoMap, map, screen, QStringLiteral("farmsMap"));
        QVERIFY(map->isVisible());
        // Of the three farms, only "Placée" gets a marker.
        QCOMPARE(map->markers().size(), 1);
        const ui::map::MapMarker &m = map->markers().first();
        QCOMPARE(m.label, QStringLiteral("Placée"));
        // The description is the commune, then the wilaya; the empty daïra is left out.
        QCOMPARE(m.description, QStringLiteral("Chiffa, Blida"));
        // With no owner stored, the first metadata entry shows a dash.
        QCOMPARE(m.metadata.first(),
                 (QPair<QString, QString>{QStringLiteral("Propriétaire"), QStringLiteral("—")}));
        FIND(QLabel, countLine, screen, QStringLiteral("farmsCount"));
        // The count line still counts all three farms, markers or not.
        QCOMPARE(countLine->text(), QStringLiteral("3 élevages trouvés"));
    }

    // The name is refused when only spaces, stored as typed otherwise; offline, the manual entry
    // stores "Offline" and the position stays Algiers.
    void newFarmOffline()
    {
        UiFixture f;
        // Offline, the new-farm dialog has neither a place search nor a picker.
        f.state.setOnline(false);
        std::unique_ptr<ui::MainWindow> w;
        FarmsScreen *screen = openScreen(f, w);
        QVERIFY(screen);
        // Taken before the dialog, to check that saving causes exactly one refresh.
        const int refreshesBefore = f.backend.count(QStringLiteral("refreshCount"));
        ui::EditorHook hook;
        hook.answerNext([&](ui::EditorDialog &d) {
            auto &dialog = static_cast<ui::NewFarmDialog &>(d);
            QVERIFY(!dialog.placeSearch());
            QVERIFY(!dialog.picker());
            FIND(QLabel, notice, &d, QStringLiteral("newFarmOfflineNotice"));
            QCOMPARE(notice->text(),
                     QStringLiteral("Mode hors-ligne : La sélection sur carte est désactivée."));
            // A name of spaces alone is refused, and the dialog stays open.
            QTest::keyClicks(dialog.nameEdit(), QStringLiteral("   "));
            d.submit();
            QCOMPARE(d.saveError(), QStringLiteral("Le nom de l'élevage est obligatoire."));
            QVERIFY(d.isVisible());
            // keyClicks appends to the three spaces already typed, so the name becomes "   Ferme
            // Nord  " and is stored as typed, untrimmed.
            QTest::keyClicks(dialog.nameEdit(), QStringLiteral("Ferme Nord  "));
            // Manual entry stores the wilaya "Offline", an empty daïra and the Algiers position
            // 36.7525, 3.0419.
            choose(dialog.regions()->wilayaBox(), QStringLiteral("Saisie manuelle"));
            d.submit();
        });
        FIND(QPushButton, add, screen, QStringLiteral("farmsAdd"));
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(names(screen), QStringList{QStringLiteral("   Ferme Nord  ")});
        const Row farm = screen->model()->farms().first();
        QCOMPARE(farm.value(QLatin1String("wilaya")).toString(), QStringLiteral("Offline"));
        QCOMPARE(farm.value(QLatin1String("daira")).toString(), QString());
        QCOMPARE(farm.value(QLatin1String("latitude")).toDouble(), 36.7525);
        QCOMPARE(farm.value(QLatin1String("longitude")).toDouble(), 3.0419);
        // Exactly one refresh follows the save.
        QCOMPARE(f.backend.count(QStringLiteral("refreshCount")), refreshesBefore + 1);
    }

    // Online the region lists cascade and a chosen place sets the position; a failed save keeps
    // the dialog open with the error in its banner.
    void newFarmOnlineAndFailedSave()
    {
        UiFixture f;
        f.state.setOnline(true);
        // A fake place service that answers every search with one place named Oran at 35.6971,
        // -0.6308.
        ui::places::setService(QStringLiteral("http://127.0.0.1:9"), [] {
            struct Answer final : HttpTransport {
                Result<HttpResponse> send(const HttpRequest &) override
                {
                    return HttpResponse{
                        200,
                        QByteArrayLiteral(
                            R"([{"place_id":1,"lat":"35.6971","lon":"-0.6308","display_name":"Oran"}])")};
                }
            };
            return std::make_unique<Answer>();
        });
        std::unique_ptr<ui::MainWindow> w;
        FarmsScreen *screen = openScreen(f, w);
        QVERIFY(screen);
        ui::EditorHook hook;
        hook.answerNext([&](ui::EditorDialog &d) {
            auto &dialog = static_cast<ui::NewFarmDialog &>(d);
            // Online, the dialog has a place search.
            QVERIFY(dialog.placeSearch());
            // Each level choice reloads the level below, so wait for every load before the next
            // choice.
            QTRY_VERIFY(!dialog.regions()->isLoading());
            choose(dialog.regions()->wilayaBox(), QStringLiteral("Oran"));
            QTRY_VERIFY(!dialog.regions()->isLoading());
            choose(dialog.regions()->dairaBox(), QStringLiteral("Arzew"));
            QTRY_VERIFY(!dialog.regions()->isLoading());
            // A short debounce, so the typed search is sent well inside the polling window.
            dialog.placeSearch()->setDebounceInterval(10);
            QTest::keyClicks(dialog.placeSearch()->input(), QStringLiteral("Oran"));
            QTRY_COMPARE(dialog.placeSearch()->results().size(), 1);
            // Choosing the one result sets the dialog's position.
            dialog.placeSearch()->choose(0);
            QCOMPARE(dialog.latitude(), 35.6971);
            QTest::keyClicks(dialog.nameEdit(), QStringLiteral("Ferme Ouest"));
            // A temporary trigger aborts every insert into elevages, so the first save fails.
            f.database.db().execute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON elevages "
                                                   "BEGIN SELECT RAISE(ABORT, 'disque plein'); END"));
            d.submit();
            // The banner must hold an error, and the dialog stays open.
            QVERIFY(d.saveError().contains(QStringLiteral("disque plein")) || !d.saveError().isEmpty());
            QVERIFY(d.isVisible());
            // With the trigger dropped, the second submit stores the farm.
            f.database.db().execute(QStringLiteral("DROP TRIGGER refuse"));
            d.submit();
        });
        FIND(QPushButton, add, screen, QStringLiteral("farmsAdd"));
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(!screen->isLoading());
        // Cleared once the dialog is done, so no later test reaches the fake service.
        ui::places::setService({}, {});
        QCOMPARE(names(screen), QStringList{QStringLiteral("Ferme Ouest")});
        const Row farm = screen->model()->farms().first();
        // The wilaya and daïra come from the cascade, and the position comes from the chosen
        // place.
        QCOMPARE(farm.value(QLatin1String("wilaya")).toString(), QStringLiteral("Oran"));
        QCOMPARE(farm.value(QLatin1String("daira")).toString(), QStringLiteral("Arzew"));
        QCOMPARE(farm.value(QLatin1String("latitude")).toDouble(), 35.6971);
        QCOMPARE(farm.value(QLatin1String("longitude")).toDouble(), -0.6308);
    }
};

QTEST_MAIN(TestFarmsScreen)
#include "tst_farms_screen.moc"
