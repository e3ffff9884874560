// A cycle, an insemination recorded on it in the cycle dialog and its diagnosis reach the
// reference server over loopback, mapped as the sync maps them, and both sides agree afterwards.
#include "RefServerProcess.h"
#include "SyncCompare.h"
#include "UiFixture.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "ui/cycles/CyclesScreen.h"
#include "ui/kit/DateField.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/reproduction/CycleDetailDialog.h"
#include "ui/reproduction/DiagnosisForm.h"
#include "ui/reproduction/InseminationPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace hestal;
using namespace hestal::test;

class TestInseminationsSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cycleInseminationAndDiagnosisReachServer();
};

// Runs the whole round trip in one test: local records are made through the fixture's store and
// screens, one sync cycle is pushed to the reference server, and then server records and local
// rows are checked field by field.
void TestInseminationsSync::cycleInseminationAndDiagnosisReachServer()
{
    // The reference server, the fixture, the transport and the engine are built in this order so
    // the engine can sit on the fixture's database and clock. The login token is needed later by
    // runSyncCycle.
    RefServerProcess server;
    UiFixture f;
    QtHttpTransport http;
    SyncEngine engine(f.database.db(), f.clock, &http);
    const QString token = server.login();

    // The farm is made first because the cow must carry its id in elevage_id. Each create returns
    // the stored object, and its id is read from that object.
    const QString farm = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme Locale")}})
                             .value(QStringLiteral("id"))
                             .toString();
    // The cow's id is kept because the server is later expected to show it both as the cycle's
    // motherId and as the insemination's animalId.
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
    // The screen must finish loading before the form opens. Otherwise the row count read after the
    // form could see a model that is not yet filled.
    QVERIFY(QTest::qWaitFor([screen] { return screen->isLoaded(); }));
    // The hook must be armed before openNewCycleForm, because that call shows the editor dialog.
    // The hook then types the cow's name into the animal filter and submits.
    ui::EditorHook hook;
    hook.answerNext([](ui::EditorDialog &d) {
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("animalFilter")), QStringLiteral("Zina"));
        d.submit();
    });
    screen->openNewCycleForm();
    // The new cycle is the only cycle in the database, so it must be the single row. Its id is
    // later looked up on the server.
    QCOMPARE(screen->model()->rowCount(), 1);
    const QString cycleId = screen->model()->rowAt(0).value(QStringLiteral("id")).toString();

    // In the cycle dialog: an insemination on the cycle, then its positive diagnosis.
    screen->openCycle(screen->model()->rowAt(0));
    ui::CycleDetailDialog *dialog = screen->detailDialog();
    QVERIFY(dialog);
    ui::InseminationPanel *panel = dialog->inseminationPanel();
    // The inseminations tab is clicked before openAddForm, so the add form is used from the tab
    // where it is shown.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("tab_inseminations")), Qt::LeftButton);
    panel->openAddForm();
    // setValue returns whether the field accepted the text, so a rejected date fails here rather
    // than at save.
    QVERIFY(
        panel->findChild<ui::DateField *>(QStringLiteral("addDate"))->setValue(QStringLiteral("2024-03-01")));
    QTest::keyClicks(panel->findChild<QLineEdit *>(QStringLiteral("addTechnician")),
                     QStringLiteral("Dr Amine"));
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("addSave")), Qt::LeftButton);
    QCOMPARE(dialog->cycle().value(QLatin1String("inseminations")).toArray().size(), 1);
    // openDiagnosis reports whether the diagnosis form opened. Confirming the form without
    // changing anything is expected to mark the insemination successful.
    QVERIFY(panel->openDiagnosis(1));
    QTest::mouseClick(panel->diagnosisForm()->findChild<QPushButton *>(QStringLiteral("diagnosisConfirm")),
                      Qt::LeftButton);
    const QJsonObject ins =
        dialog->cycle().value(QLatin1String("inseminations")).toArray().first().toObject();
    const QString insId = ins.value(QLatin1String("id")).toString();
    QCOMPARE(ins.value(QLatin1String("status")).toString(), QStringLiteral("réussie"));

    // A single sync cycle must carry everything up. Any errors are joined with "; " into the
    // failure message so they are all shown at once.
    const SyncResult result = engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-test"));
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(QStringLiteral("; "))));

    // Server records use their own field names: motherId on the cycle, and animalId and cycleId on
    // the insemination. Dates are compared on their first ten characters, so any time part the
    // server adds is ignored.
    const QJsonObject cycleOnServer = server.record(QStringLiteral("cycle"), cycleId);
    QCOMPARE(cycleOnServer.value(QStringLiteral("motherId")).toString(), cow);
    const QJsonObject insOnServer = server.record(QStringLiteral("insemination"), insId);
    QCOMPARE(insOnServer.value(QStringLiteral("animalId")).toString(), cow);
    QCOMPARE(insOnServer.value(QStringLiteral("cycleId")).toString(), cycleId);
    QCOMPARE(insOnServer.value(QStringLiteral("date")).toString().left(10), QStringLiteral("2024-03-01"));
    // The type and the diagnosis date are never typed in this test. They come from the panel and
    // the diagnosis form on their own.
    QCOMPARE(insOnServer.value(QStringLiteral("type")).toString(), QStringLiteral("artificielle"));
    QCOMPARE(insOnServer.value(QStringLiteral("status")).toString(), QStringLiteral("réussie"));
    QCOMPARE(insOnServer.value(QStringLiteral("diagnosisDate")).toString().left(10),
             QStringLiteral("2024-03-05"));
    // The diagnosis moved the cow, and that change went up too.
    QCOMPARE(server.record(QStringLiteral("animal"), cow).value(QStringLiteral("status")).toString(),
             QStringLiteral("pregnant"));

    // Two checks run on the same server snapshot. compareWithServer returns mismatches as plain
    // strings, while compareThroughMapping's differences are formatted as "kind type id: detail"
    // so a failure names each one.
    const QJsonObject records = server.allRecords();
    QCOMPARE(compareWithServer(f.database.db(), records), QStringList());
    const MappedComparison mapped = compareThroughMapping(f.database.db(), records);
    QStringList differences;
    for (const SyncDifference &d : mapped.differences)
        differences << QStringLiteral("%1 %2 %3: %4").arg(d.kind, d.entityType, d.id, d.detail);
    QCOMPARE(differences, QStringList());
    // Requiring four compared records stops an empty comparison from passing with no differences.
    QCOMPARE(mapped.compared, 4); // the farm, the cow, the cycle and the insemination
    // The local is_synced flag is read straight from the table and must be 1 once the push has
    // gone through.
    QCOMPARE(f.database.db()
                 .scalar(QStringLiteral("SELECT is_synced FROM inseminations WHERE id = ?1"), {insId})
                 .toInt(),
             1);
}

QTEST_MAIN(TestInseminationsSync)
#include "tst_inseminations_sync.moc"
