// An edit and an exit made on the animal detail page reach the reference server over loopback.
#include "AnimalDetailHelpers.h"
#include "RefServerProcess.h"
#include "UiFixture.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "ui/animals/AnimalEditDialog.h"
#include "ui/kit/EditorDialog.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>

using namespace hestal;
using namespace hestal::test;

// Needs a running reference server process. The test talks to it over real HTTP through
// QtHttpTransport and runs full sync cycles with SyncEngine.
class TestAnimalDetailSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editAndExitReachServer();
};

void TestAnimalDetailSync::editAndExitReachServer()
{
    RefServerProcess server;
    UiFixture f;
    QtHttpTransport http;
    SyncEngine engine(f.database.db(), f.clock, &http);
    const QString token = server.login();
    // Each sync call runs a full cycle against the server and stops the test on the first error
    // list, showing every error joined in the message.
    const auto sync = [&] {
        const SyncResult result = engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-test"));
        QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(QStringLiteral("; "))));
    };
    const QString kept = addAnimal(f, {{QStringLiteral("name"), QStringLiteral("Yasmine")},
                                       {QStringLiteral("sex"), QStringLiteral("femelle")},
                                       {QStringLiteral("status"), QStringLiteral("pregnant")}});
    const QString leaving = addAnimal(f, {{QStringLiteral("name"), QStringLiteral("Sultan")},
                                          {QStringLiteral("sex"), QStringLiteral("mâle")}});
    // The first sync pushes both animals, so the later edit and exit travel as changes to records
    // that already exist on the server.
    sync();
    QCOMPARE(server.record(QStringLiteral("animal"), leaving).value(QStringLiteral("name")).toString(),
             QStringLiteral("Sultan"));

    // One hook serves both dialogs, and each answerNext call arms it for the next dialog only.
    ui::EditorHook hook;
    {
        // Each DetailPage lives in its own block, so the first page and its window are destroyed
        // before the second one opens.
        DetailPage page = openDetail(f, kept);
        QVERIFY(page.screen);
        hook.answerNext([](ui::EditorDialog &d) {
            auto &dialog = static_cast<ui::AnimalEditDialog &>(d);
            dialog.nameEdit()->setText(QStringLiteral("Yasmine II"));
            // The tag is entered with spaces around it. The server must receive it trimmed, as
            // checked after the second sync.
            dialog.tagEdit()->setText(QStringLiteral(" DZ-0012-2024 "));
            dialog.statusBox()->setCurrentIndex(dialog.statusBox()->findData(QStringLiteral("dry")));
            d.submit();
            QTRY_VERIFY(!d.isBusy());
        });
        page.screen->openEdit();
        QCOMPARE(labelText(page.screen, QStringLiteral("animalDetailName")), QStringLiteral("Yasmine II"));
    }
    {
        DetailPage page = openDetail(f, leaving);
        QVERIFY(page.screen);
        hook.answerNext([](ui::EditorDialog &d) {
            d.submit();
            QTRY_VERIFY(!d.isBusy());
        });
        page.screen->openExit();
        // Waiting for the route change makes sure the exit was written before the block closes the
        // page.
        QTRY_COMPARE(page.window->router().current().path, QStringLiteral("/animals"));
    }
    sync();

    const QJsonObject edited = server.record(QStringLiteral("animal"), kept);
    QCOMPARE(edited.value(QStringLiteral("name")).toString(), QStringLiteral("Yasmine II"));
    // The server record uses camelCase field names, such as boucleNumber for the local
    // boucle_number.
    QCOMPARE(edited.value(QStringLiteral("boucleNumber")).toString(), QStringLiteral("DZ-0012-2024"));
    QCOMPARE(edited.value(QStringLiteral("status")).toString(), QStringLiteral("dry"));
    const QJsonObject gone = server.record(QStringLiteral("animal"), leaving);
    // On failure, the whole server record is printed, so the missing deletedAt can be seen in
    // context.
    QVERIFY2(!gone.value(QStringLiteral("deletedAt")).toString().isEmpty(),
             QJsonDocument(gone).toJson().constData());
    // No change may stay pending after the second sync. Both the edit and the exit must have been
    // pushed.
    QCOMPARE(f.database.db()
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM change_log WHERE status = 'pending'"))
                 .toInt(),
             0);
}

QTEST_MAIN(TestAnimalDetailSync)
#include "tst_animal_detail_sync.moc"
