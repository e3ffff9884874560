// The automatic-sync controller: what a run's result does to AppState, the backoff, the
// sign-out on a refused token; and once with the real worker against the reference server.
#include "RefServerProcess.h"
#include "TestSupport.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "core/sync/AutoSyncController.h"
#include "core/sync/SyncRunner.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

// Answers each start with the scripted outcome, through the event loop like the real one.
class ScriptedRunner : public SyncRunner {
public:
    // The answer each start() delivers. It holds either a SyncResult or an Error:
    // resultTurnsIntoState assigns both kinds.
    Result<SyncResult> outcome = SyncResult{};
    int starts = 0;
    // Kept so tickRunsOnlyWhenItShould can check that the controller passes the state's device id.
    QString lastDeviceId;
    void start(const QString &, const QString &, const QString &deviceId, const PayloadContext &,
               Done done) override
    {
        ++starts;
        lastDeviceId = deviceId;
        // Answers from a zero-delay timer, not inside start(), so the controller sees the result
        // later, as from a real worker. The outcome is copied at start time, so a later change
        // applies only to later runs.
        QTimer::singleShot(0, [done, o = outcome] { done(o); });
    }
};

// A run that pulled one record and met these errors.
SyncResult resultWith(const QList<Error> &failures, int failed = 0)
{
    // Sets pulled = 1 so the run counts as having done work; failed is set apart from the error
    // list.
    SyncResult r;
    r.pulled = 1;
    r.failed = failed;
    for (const Error &e : failures)
        r.addError(e);
    return r;
}

struct Fixture {
    // Members are built in declaration order, so dir, storage and secrets exist before state is
    // constructed over them.
    Fixture()
        : storage(dir.file(QStringLiteral("local.json"))),
          state(storage, secrets, QStringLiteral("https://x"))
    {
        state.setApiUrl(QStringLiteral("https://api.example/api/v1"));
        // Each fixture starts signed in, so the controller has a session to run with.
        state.setToken(QStringLiteral("t0ken"));
    }
    TempDataDir dir;
    LocalStorage storage;
    MemorySecretStore secrets;
    AppState state;
    ScriptedRunner runner;
    FixedClock clock{defaultTestNow()};
    // Returned by the counting callback; tests change it to see whether the controller reads it
    // again.
    int count = 3;
};

} // namespace

class TestAutoSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The delay starts at 300000 ms and doubles with each failure, capped at 1800000 ms. So 1
    // gives 600000 and 2 gives 1200000, while 3 would give 2400000 and is capped at 1800000.
    void delayGrowsAndCaps_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("none") << 0 << 300000;
        QTest::newRow("one") << 1 << 600000;
        QTest::newRow("two") << 2 << 1200000;
        QTest::newRow("three: 30 min, not 40") << 3 << 1800000;
        QTest::newRow("four") << 4 << 1800000;
    }
    void delayGrowsAndCaps()
    {
        QFETCH(int, failures);
        QFETCH(int, delayMs);
        QCOMPARE(AutoSyncController::delayForFailures(failures), delayMs);
    }

    // start() creates the device id and reads the pending count through the callback. It arms the
    // timer at the base interval but never runs the runner itself.
    void startCreatesDeviceIdAndCountsWithoutRunning()
    {
        Fixture f;
        // The callback captures f by reference, so later changes to f.count are visible to the
        // controller.
        AutoSyncController c(
            f.state, f.runner, [&] { return f.count; }, f.clock);
        QVERIFY(f.state.deviceId().isEmpty());
        c.start();
        QVERIFY(f.state.deviceId().startsWith(QLatin1String("desktop-")));
        QCOMPARE(f.state.pendingSyncCount(), 3);
        QCOMPARE(f.runner.starts, 0);
        QVERIFY(c.timerActive());
        QCOMPARE(c.timerIntervalMs(), 300000);
    }

    // Each row gives the failures of a run, whether the runner hands back the first of them as an
    // Error, and the expected status, shown messages, failure count and last-sync stamp.
    void resultTurnsIntoState_data()
    {
        QTest::addColumn<QList<Error>>("failures");
        QTest::addColumn<bool>("raised"); // the run raised its first failure instead of returning
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("failureCount");
        QTest::addColumn<bool>("stamped"); // only a run without any failure is a last sync
        const QStringList none;
        // A clean run: status success, nothing shown, no failure counted, and lastSyncedAt is
        // stamped.
        QTest::newRow("clean") << QList<Error>{} << false << "success" << none << 0 << true;
        // Network and Timeout errors count as no failure: the status falls back to idle, nothing
        // is shown, there is no backoff and no stamp.
        QTest::newRow("network failures only")
            << QList<Error>{Error(ErrorKind::Network,
                                  QStringLiteral(
                                      "Pull animal failed: Error: Failed to fetch (Connection refused)")),
                            Error(ErrorKind::Timeout,
                                  QStringLiteral("Push failed: Error: no answer in time"))}
            << false << "idle" << none << 0 << false;
        // A Rejected entry makes the run an error. Only its message is shown; the Network message
        // beside it is dropped, and one failure is counted.
        QTest::newRow("rejected entry")
            << QList<Error>{Error(ErrorKind::Rejected, QStringLiteral("animal/a1: boucleNumber taken")),
                            Error(ErrorKind::Network,
                                  QStringLiteral("Pull sante failed: Error: Failed to fetch"))}
            << false << "error" << QStringList{QStringLiteral("animal/a1: boucleNumber taken")} << 1 << false;
        // The kind decides, not the words: a server's reason may read like anything.
        QTest::newRow("rejection worded like a network failure")
            << QList<Error>{Error(ErrorKind::Rejected, QStringLiteral("animal/a1: Failed to fetch the farm"))}
            << false << "error" << QStringList{QStringLiteral("animal/a1: Failed to fetch the farm")} << 1
            << false;
        // The kind Rejected keeps the session even though the text names 401; only the kinds in
        // refusedTokenSignsOut sign out.
        QTest::newRow("rejection naming an HTTP 401 keeps the session")
            << QList<Error>{Error(ErrorKind::Rejected, QStringLiteral("animal/a1: registry said HTTP 401"))}
            << false << "error" << QStringList{QStringLiteral("animal/a1: registry said HTTP 401")} << 1
            << false;
        // A raised Timeout is treated like a returned one: idle, with no failure counted.
        QTest::newRow("raised time-out")
            << QList<Error>{Error(ErrorKind::Timeout, QStringLiteral("Failed to fetch (timeout)"))} << true
            << "idle" << none << 0 << false;
        // A raised error of another kind, here Busy, is shown and counts as a failure.
        QTest::newRow("raised other error")
            << QList<Error>{Error(ErrorKind::Busy, QStringLiteral("database is locked"))} << true << "error"
            << QStringList{QStringLiteral("database is locked")} << 1 << false;
    }
    void resultTurnsIntoState()
    {
        QFETCH(QList<Error>, failures);
        QFETCH(bool, raised);
        QFETCH(QString, status);
        QFETCH(QStringList, shown);
        QFETCH(int, failureCount);
        QFETCH(bool, stamped);
        Fixture f;
        if (raised)
            f.runner.outcome = failures.first();
        else
            f.runner.outcome = resultWith(failures);
        AutoSyncController c(
            f.state, f.runner, [&] { return f.count; }, f.clock);
        c.setSettleDelays(50, 80);
        c.start();
        // Changed after start() read 3: a returned run reads the count again (7), a raised one
        // leaves the earlier 3.
        f.count = 7;
        QSignalSpy finished(&c, &AutoSyncController::runFinished);
        c.runNow();
        // runNow sets syncing before the runner answers, because the answer only arrives through
        // the event loop.
        QCOMPARE(f.state.syncStatus(), QStringLiteral("syncing"));
        QVERIFY(finished.wait());
        QCOMPARE(f.state.syncStatus(), status);
        QCOMPARE(f.state.lastSyncErrors(), shown);
        QCOMPARE(c.failureCount(), failureCount);
        QCOMPARE(f.state.lastSyncedAt().isEmpty(), !stamped);
        // Whatever a returned run did, the count shows what still waits.
        QCOMPARE(f.state.pendingSyncCount(), raised ? 3 : 7);
        // The timer follows the backoff for the counted failures: for example, one failure gives
        // 600000 ms.
        QCOMPARE(c.timerIntervalMs(), AutoSyncController::delayForFailures(failureCount));
        // The result status does not stay: with the settle delays set above, it returns to idle.
        QTRY_COMPARE(f.state.syncStatus(), QStringLiteral("idle"));
        QVERIFY(f.state.isSignedIn());
    }

    // The Unauthorised and Forbidden kinds sign out whatever the message says, even without a
    // status number in it.
    void refusedTokenSignsOut_data()
    {
        QTest::addColumn<Error>("error");
        QTest::newRow("pull 401") << Error(ErrorKind::Unauthorised,
                                           QStringLiteral("Pull elevage failed: Error: Pull HTTP 401"), 401);
        QTest::newRow("push 403") << Error(
            ErrorKind::Forbidden, QStringLiteral("Push failed: Error: Push HTTP 403: forbidden"), 403);
        QTest::newRow("refusal worded without a status") << Error(
            ErrorKind::Unauthorised, QStringLiteral("Pull animal failed: Error: session refused"), 401);
    }
    void refusedTokenSignsOut()
    {
        QFETCH(Error, error);
        Fixture f;
        f.runner.outcome = resultWith({error});
        // No counting callback is given; the controller must still run.
        AutoSyncController c(f.state, f.runner, {}, f.clock);
        QSignalSpy expired(&c, &AutoSyncController::sessionExpired);
        c.runNow();
        // On sessionExpired the token is gone from memory and from the secret store. The status is
        // error with a fixed message instead of the raw text, and no last sync is stamped.
        QVERIFY(expired.wait());
        QVERIFY(f.state.token().isEmpty());
        QVERIFY(!f.secrets.read(QString::fromLatin1(AppState::kTokenKey)));
        QCOMPARE(f.state.syncStatus(), QStringLiteral("error"));
        QCOMPARE(f.state.lastSyncErrors(),
                 QStringList{QStringLiteral("Session expirée — veuillez vous reconnecter.")});
        QVERIFY(f.state.lastSyncedAt().isEmpty());
    }

    // Three failing runs raise the delay 600000 → 1200000 → 1800000 (the cap). A single clean run
    // then resets the count to 0 and the delay to 300000.
    void backoffAfterFailuresAndBack()
    {
        Fixture f;
        f.runner.outcome = resultWith({Error(ErrorKind::Rejected, QStringLiteral("animal/a: rejected"))}, 1);
        AutoSyncController c(f.state, f.runner, {}, f.clock);
        c.setSettleDelays(0, 0);
        QSignalSpy finished(&c, &AutoSyncController::runFinished);
        for (int i = 0; i < 3; ++i) {
            c.runNow();
            QVERIFY(finished.wait());
        }
        QCOMPARE(c.timerIntervalMs(), 1800000);
        f.runner.outcome = SyncResult{};
        c.runNow();
        QVERIFY(finished.wait());
        QCOMPARE(c.failureCount(), 0);
        QCOMPARE(c.timerIntervalMs(), 300000);
    }

    // tick does not run while offline or while the shared status is syncing; it runs once online
    // and idle, passing the state's device id.
    void tickRunsOnlyWhenItShould()
    {
        Fixture f;
        AutoSyncController c(f.state, f.runner, {}, f.clock);
        c.start();
        f.state.setOnline(false);
        c.tick();
        QCOMPARE(f.runner.starts, 0);
        f.state.setOnline(true);
        // Coming back online restarts the wait without running at once.
        QCOMPARE(f.runner.starts, 0);
        QVERIFY(c.timerActive());
        // Setting the status by hand is enough for tick to skip, so the check reads the shared
        // state and not a flag of the controller's own.
        f.state.setSyncStatus(QStringLiteral("syncing"));
        c.tick();
        QCOMPARE(f.runner.starts, 0);
        f.state.setSyncStatus(QStringLiteral("idle"));
        c.tick();
        QCOMPARE(f.runner.starts, 1);
        QCOMPARE(f.runner.lastDeviceId, f.state.deviceId());
    }

    // After logout neither runNow nor tick starts the runner, and the status stays idle instead of
    // turning to syncing.
    void signedOutNeverRuns()
    {
        Fixture f;
        f.state.logout();
        AutoSyncController c(f.state, f.runner, {}, f.clock);
        c.runNow();
        c.tick();
        QCOMPARE(f.runner.starts, 0);
        QCOMPARE(f.state.syncStatus(), QStringLiteral("idle"));
    }

    // End to end with ThreadedSyncRunner and a reference server seeded with "3". The first run
    // pulls three animals into the local database. Then the server answers /sync/pull as
    // unauthorized, and the next run signs out.
    void workerAgainstServerThatRefusesToken()
    {
        RefServerProcess server({QStringLiteral("--seed"), QStringLiteral("3")});
        TempDatabase local;
        Fixture f;
        f.state.setApiUrl(server.apiUrl());
        f.state.setToken(server.login());
        ThreadedSyncRunner runner(local.path(), f.clock);
        AutoSyncController c(f.state, runner, {}, f.clock);
        QSignalSpy finished(&c, &AutoSyncController::runFinished);
        c.runNow();
        // Waits up to 30 seconds, since a separate server process and a worker thread take part.
        QVERIFY(finished.wait(30000));
        QCOMPARE(f.state.syncStatus(), QStringLiteral("success"));
        QVERIFY(local.db().scalar(QStringLiteral("SELECT COUNT(*) FROM animals")).toInt() == 3);

        server.setFaults({QJsonObject{{QStringLiteral("path"), QStringLiteral("/sync/pull")},
                                      {QStringLiteral("action"), QStringLiteral("unauthorized")},
                                      {QStringLiteral("count"), -1}}});
        // The spy is made before runNow, so a signal sent during the run is not missed.
        QSignalSpy expired(&c, &AutoSyncController::sessionExpired);
        c.runNow();
        QVERIFY(expired.wait(30000));
        QVERIFY(!f.state.isSignedIn());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAutoSync)
#include "tst_auto_sync.moc"
