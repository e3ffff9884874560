// A farm created in the farms screen and edited in its detail reaches the reference server over
// loopback as edited: name, region ids looked up from the chosen labels, and position.
#include "RefServerProcess.h"
#include "SyncCompare.h"
#include "UiFixture.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "ui/farms/FarmDetailScreen.h"
#include "ui/farms/FarmEditDialog.h"
#include "ui/farms/FarmListModel.h"
#include "ui/farms/FarmsScreen.h"
#include "ui/farms/NewFarmDialog.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/LocationPicker.h"
#include "ui/kit/RegionCascade.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace hestal;
using namespace hestal::test;

namespace {
// Selects the entry by its text and then emits activated by hand, because setCurrentIndex alone
// raises only currentIndexChanged; listeners of the user-facing signal then run as if the user had
// picked it. A missing entry fails the test with the text as message, but QVERIFY2 returns only
// from this helper, so the caller carries on.
void choose(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    Q_EMIT box->activated(i);
}
} // namespace

class TestFarmsSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createdAndEditedFarmReachesServer();
};

void TestFarmsSync::createdAndEditedFarmReachesServer()
{
    RefServerProcess server;
    UiFixture f;
    f.state.setOnline(true);
    // The region lists come from the built-in table (the test's API address is not served).
    ui::RegionCascade::setTransportFactory([] {
        // Every region request is answered with a 503 and an empty body.
        struct Refusing final : HttpTransport {
            Result<HttpResponse> send(const HttpRequest &) override { return HttpResponse{503, {}}; }
        };
        return std::make_unique<Refusing>();
    });
    QtHttpTransport http;
    // The sync engine gets a real Qt HTTP transport, so the sync cycle reaches the reference
    // server, unlike the region lookups above.
    SyncEngine engine(f.database.db(), f.clock, &http);
    // The token from this login is passed to runSyncCycle below.
    const QString token = server.login();

    auto window = f.window(QStringLiteral("/elevages"));
    auto *screen = window->findChild<ui::FarmsScreen *>(QStringLiteral("farmsScreen"));
    QVERIFY(screen);
    // Waits for the first load, so the row count checked after the dialog is not raced by it.
    QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }));
    ui::EditorHook hook;
    // Queued before openNewFarm so that the dialog opened by that call is the one answered; a
    // failed check inside the lambda returns only from the lambda.
    hook.answerNext([](ui::EditorDialog &d) {
        auto &dialog = static_cast<ui::NewFarmDialog &>(d);
        // Each choice reloads the next level of the cascade, so the test waits for loading to end
        // before picking from the next box.
        QVERIFY(QTest::qWaitFor([&] { return !dialog.regions()->isLoading(); }));
        choose(dialog.regions()->wilayaBox(), QStringLiteral("Alger"));
        QVERIFY(QTest::qWaitFor([&] { return !dialog.regions()->isLoading(); }));
        choose(dialog.regions()->dairaBox(), QStringLiteral("Bab El Oued"));
        QVERIFY(QTest::qWaitFor([&] { return !dialog.regions()->isLoading(); }));
        choose(dialog.regions()->communeBox(), QStringLiteral("Casbah"));
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("Ferme de la Casbah"));
        d.submit();
    });
    screen->openNewFarm();
    // Waits for the list to reload after the dialog is submitted, so the new farm is the single
    // row.
    QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }));
    QCOMPARE(screen->model()->rowCount(), 1);
    // This id opens the detail screen, fetches the server record and filters the change log below.
    const QString id = screen->model()->farms().first().value(QStringLiteral("id")).toString();

    window->open(QStringLiteral("/elevages/detail?id=") + id);
    auto *detail = window->findChild<ui::FarmDetailScreen *>(QStringLiteral("farmDetailScreen"));
    QVERIFY(detail);
    // The edit dialog is opened only once the detail has loaded the farm.
    QVERIFY(QTest::qWaitFor([detail] { return detail->farm().has_value(); }));
    hook.answerNext([](ui::EditorDialog &d) {
        auto &dialog = static_cast<ui::FarmEditDialog &>(d);
        QVERIFY(QTest::qWaitFor([&] { return !dialog.regions()->isLoading(); }));
        dialog.nameEdit()->setText(QStringLiteral("Ferme de la Casbah (Haute)"));
        // Emits the picker's signal directly instead of clicking a map; the same coordinates are
        // expected on the server.
        Q_EMIT dialog.picker()->positionChanged(36.7853, 3.0601);
        d.submit();
    });
    detail->openEdit();
    // The local record already holds the new name, so a wrong name on the server would point at
    // the sync rather than the edit.
    QCOMPARE(detail->farm()->value(QLatin1String("name")).toString(),
             QStringLiteral("Ferme de la Casbah (Haute)"));
    // Clears the refusing factory set at the start.
    ui::RegionCascade::setTransportFactory({});

    // One sync cycle; any errors are joined into the failure message.
    const SyncResult result = engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-test"));
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(QStringLiteral("; "))));

    const QJsonObject onServer = server.record(QStringLiteral("elevage"), id);
    QCOMPARE(onServer.value(QStringLiteral("name")).toString(), QStringLiteral("Ferme de la Casbah (Haute)"));
    // The three region ids follow from the labels chosen in the new-farm dialog, and the edit
    // dialog leaves them as they were.
    QCOMPARE(onServer.value(QStringLiteral("wilayaId")).toString(), QStringLiteral("16"));
    QCOMPARE(onServer.value(QStringLiteral("dairaId")).toString(), QStringLiteral("16-Bab El Oued"));
    QCOMPARE(onServer.value(QStringLiteral("baladiyaId")).toString(), QStringLiteral("560"));
    const QJsonObject position = onServer.value(QStringLiteral("position")).toObject();
    QCOMPARE(position.value(QStringLiteral("latitude")).toDouble(), 36.7853);
    QCOMPARE(position.value(QStringLiteral("longitude")).toDouble(), 3.0601);
    const QJsonObject records = server.allRecords();
    // compareWithServer is expected to report nothing for the local database against all server
    // records.
    QCOMPARE(compareWithServer(f.database.db(), records), QStringList());
    // No change for this farm is left pending after the cycle.
    QCOMPARE(f.database.db()
                 .scalar(QStringLiteral(
                             "SELECT COUNT(*) FROM change_log WHERE entity_id = ?1 AND status = 'pending'"),
                         {id})
                 .toInt(),
             0);
}

QTEST_MAIN(TestFarmsSync)
#include "tst_farms_sync.moc"
