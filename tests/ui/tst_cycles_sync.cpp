// A cycle created in the window's form reaches the reference server over loopback, mapped as the
// sync maps cycles, and both sides agree afterwards.
#include "RefServerProcess.h"
#include "SyncCompare.h"
#include "UiFixture.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "ui/cycles/CyclesScreen.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/RecordTableModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace hestal;
using namespace hestal::test;

class TestCyclesSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createdCycleReachesServer();
};

// The test owns a reference server process, a UI fixture with its own database and clock, and the
// HTTP transport that the sync engine sends through. The token from login is later passed to
// runSyncCycle.
void TestCyclesSync::createdCycleReachesServer()
{
    RefServerProcess server;
    UiFixture f;
    QtHttpTransport http;
    SyncEngine engine(f.database.db(), f.clock, &http);
    const QString token = server.login();

    // The farm and the cow are made through the store rather than the form, so they are local
    // unsynchronised records too. The sync pushes them along with the cycle, which is why three
    // records are compared at the end.
    const QString farm = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme Locale")}})
                             .value(QStringLiteral("id"))
                             .toString();
    const QString cow = f.store.animals
                            .create({{QStringLiteral("name"), QStringLiteral("Zina")},
                                     {QStringLiteral("boucle_number"), QStringLiteral("DZ-0001")},
                                     {QStringLiteral("sex"), QStringLiteral("femelle")},
                                     {QStringLiteral("elevage_id"), farm}})
                            .value(QStringLiteral("id"))
                            .toString();

    auto window = f.window(QStringLiteral("/cycles"));
    auto *screen = window->findChild<ui::CyclesScreen *>(QStringLiteral("cyclesScreen"));
    QVERIFY(screen);
    QVERIFY(QTest::qWaitFor([screen] { return screen->isLoaded(); }));
    // The hook answers the next editor dialog. It has to be armed before openNewCycleForm opens
    // that dialog. It picks the mother by typing her name into the filter, selects the caesarean
    // type by its item data, marks calf 1 as male and submits.
    ui::EditorHook hook;
    hook.answerNext([](ui::EditorDialog &d) {
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("animalFilter")), QStringLiteral("Zina"));
        auto *type = d.findChild<QComboBox *>(QStringLiteral("calvingType"));
        type->setCurrentIndex(type->findData(QStringLiteral("césarienne")));
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("calf1Male")), Qt::LeftButton);
        d.submit();
    });
    screen->openNewCycleForm();
    // Exactly one row after submitting shows that the form created a single cycle. Its id is the
    // key the server record is looked up by.
    QCOMPARE(screen->model()->rowCount(), 1);
    const QString id = screen->model()->rowAt(0).value(QStringLiteral("id")).toString();

    const SyncResult result = engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-test"));
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(QStringLiteral("; "))));

    const QJsonObject onServer = server.record(QStringLiteral("cycle"), id);
    QCOMPARE(onServer.value(QStringLiteral("motherId")).toString(), cow);
    // Only the first ten characters are compared, so any time part the server adds is ignored. The
    // hook never sets a date, so this day is what the form held when it opened.
    QCOMPARE(onServer.value(QStringLiteral("calvingDate")).toString().left(10), QStringLiteral("2024-03-05"));
    QCOMPARE(onServer.value(QStringLiteral("calvingType")).toString(), QStringLiteral("césarienne"));
    QCOMPARE(onServer.value(QStringLiteral("calfSex")).toString(), QStringLiteral("mâle"));
    // toBool(true) makes a missing key read as true, so these checks pass only if the server
    // stores an explicit false.
    QCOMPARE(onServer.value(QStringLiteral("abortion")).toBool(true), false);
    QCOMPARE(onServer.value(QStringLiteral("isInitialWithoutCalving")).toBool(true), false);
    const QJsonObject records = server.allRecords();
    // An empty list from compareWithServer, and no differences after compareThroughMapping, means
    // both sides hold the same records, both directly and through the sync mapping.
    QCOMPARE(compareWithServer(f.database.db(), records), QStringList());
    const MappedComparison mapped = compareThroughMapping(f.database.db(), records);
    QStringList differences;
    for (const SyncDifference &d : mapped.differences)
        differences << QStringLiteral("%1 %2 %3: %4").arg(d.kind, d.entityType, d.id, d.detail);
    QCOMPARE(differences, QStringList());
    QCOMPARE(mapped.compared, 3); // the farm, the cow and the cycle
    // is_synced = 1 shows that the engine marked the local cycle as sent after pushing it.
    QCOMPARE(f.database.db()
                 .scalar(QStringLiteral("SELECT is_synced FROM reproduction_cycles WHERE id = ?1"), {id})
                 .toInt(),
             1);
}

QTEST_MAIN(TestCyclesSync)
#include "tst_cycles_sync.moc"
