// A calving recorded through the cycles tab's wizard reaches the reference server over loopback
// with its date, type, calf and flags (what the server's cycle holds), and both sides agree
// afterwards.
#include "RefServerProcess.h"
#include "SyncCompare.h"
#include "UiFixture.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "ui/animals/AnimalCyclesTab.h"
#include "ui/animals/CycleWizard.h"

#include <QLineEdit>
#include <QPushButton>

using namespace hestal;
using namespace hestal::test;

class TestAnimalCyclesSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void calvingReachesServer();
};

// Drives the whole path: the wizard writes the cycle locally, one sync run pushes it, and then the
// server copy and the local database are compared.
void TestAnimalCyclesSync::calvingReachesServer()
{
    RefServerProcess server;
    UiFixture f;
    QtHttpTransport http;
    // The engine works on the fixture's own database and clock, so it pushes exactly the rows the
    // tab wrote.
    SyncEngine engine(f.database.db(), f.clock, &http);
    const QString token = server.login();

    // The cow is given a farm, which is why three records reach the server.
    const QString farm = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme Locale")}})
                             .value(QStringLiteral("id"))
                             .toString();
    const Row cow = f.store.animals.create({{QStringLiteral("name"), QStringLiteral("Zina")},
                                            {QStringLiteral("boucle_number"), QStringLiteral("DZ-0001")},
                                            {QStringLiteral("sex"), QStringLiteral("femelle")},
                                            {QStringLiteral("elevage_id"), farm}});

    ui::AnimalCyclesTab tab(f.store, f.clock);
    tab.setAnimal(cow);
    tab.show();
    // The tab reads the cow's cycles once shown, and the wizard opens only after that read.
    QVERIFY(QTest::qWaitFor([&tab] { return !tab.isLoading(); }));
    ui::CycleWizard *w = tab.openWizard();
    auto *next = w->findChild<QPushButton *>(QStringLiteral("cycleWizardNext"));
    QVERIFY(next);
    // The calving type is picked on the first step, and the next two clicks pass the following
    // steps without input, so the calving date keeps the wizard's default.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("calvingType_césarienne")), Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("calf1Male")), Qt::LeftButton);
    QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("calf1Name")), QStringLiteral("Bello"));
    QTest::mouseClick(next, Qt::LeftButton);
    // Saving is not immediate, so this waits until the wizard is gone and the reloaded tab lists
    // the single new cycle.
    QVERIFY(
        QTest::qWaitFor([&tab] { return !tab.wizard() && !tab.isLoading() && tab.cycles().size() == 1; }));
    const QString id = tab.cycles().first().value(QStringLiteral("id")).toString();

    const SyncResult result = engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-test"));
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(QStringLiteral("; "))));

    const QJsonObject onServer = server.record(QStringLiteral("cycle"), id);
    QCOMPARE(onServer.value(QStringLiteral("motherId")).toString(),
             cow.value(QStringLiteral("id")).toString());
    // Only the date part is compared, so a time suffix on the server value is ignored; 2024-03-05
    // is the fixture clock's day.
    QCOMPARE(onServer.value(QStringLiteral("calvingDate")).toString().left(10), QStringLiteral("2024-03-05"));
    QCOMPARE(onServer.value(QStringLiteral("calvingType")).toString(), QStringLiteral("césarienne"));
    QCOMPARE(onServer.value(QStringLiteral("calfSex")).toString(), QStringLiteral("mâle"));
    // The default of true makes a missing flag fail, so both lines prove the flag is present and
    // false.
    QCOMPARE(onServer.value(QStringLiteral("abortion")).toBool(true), false);
    QCOMPARE(onServer.value(QStringLiteral("isInitialWithoutCalving")).toBool(true), false);
    const QJsonObject records = server.allRecords();
    QCOMPARE(compareWithServer(f.database.db(), records), QStringList());
    const MappedComparison mapped = compareThroughMapping(f.database.db(), records);
    QStringList differences;
    for (const SyncDifference &d : mapped.differences)
        differences << QStringLiteral("%1 %2 %3: %4").arg(d.kind, d.entityType, d.id, d.detail);
    QCOMPARE(differences, QStringList());
    QCOMPARE(mapped.compared, 3); // the farm, the cow and the cycle
    // After a clean push the local row is flagged as synced.
    QCOMPARE(f.database.db()
                 .scalar(QStringLiteral("SELECT is_synced FROM reproduction_cycles WHERE id = ?1"), {id})
                 .toInt(),
             1);
}

QTEST_MAIN(TestAnimalCyclesSync)
#include "tst_animal_cycles_sync.moc"
