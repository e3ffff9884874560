// hestal-cli login / sync / conflicts / resolve as a user runs them, against hestal-refserver;
// and a CLI killed with SIGKILL in the middle of a pull or a push.
#include "RefServerProcess.h"
#include "SyncCompare.h"
#include "TestSupport.h"
#include "core/db/EntityTypes.h"
#include "core/db/RecordStore.h"
#include "core/host/Startup.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

// Output of one hestal-cli run; exitCode stays -1 unless filled from the finished process.
struct CliRun {
    int exitCode = -1;
    QByteArray out, err;
    QJsonValue json() const
    {
        const QJsonDocument d = QJsonDocument::fromJson(out);
        // Parses stdout as JSON. An array document gives an array, and anything else gives an
        // object, so output that does not parse becomes an empty object rather than a null value.
        return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
    }
};

QProcessEnvironment cliEnv(const QString &token)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The token inherited from the runner's environment is removed first, so a call with an empty
    // token really runs without one.
    env.remove(QStringLiteral("HESTAL_TOKEN"));
    if (!token.isEmpty())
        env.insert(QStringLiteral("HESTAL_TOKEN"), token);
    return env;
}

CliRun cli(const QString &dataDir, const QStringList &args, const QString &token = {},
           const QByteArray &input = {})
{
    QProcess p;
    p.setProcessEnvironment(cliEnv(token));
    // --data-dir and the directory always come before the subcommand and its arguments.
    p.start(binPath(QStringLiteral("hestal-cli")), QStringList{QStringLiteral("--data-dir"), dataDir} + args);
    p.waitForStarted();
    // Stdin carries the answer to the password prompt. It is closed even when empty, so a prompt
    // reading it meets end of input instead of waiting.
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    // Waits up to two minutes; the result of the wait is not checked, so a run that is still going
    // reports whatever QProcess holds at that moment.
    p.waitForFinished(120000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Row count of every table listed in kEntityTypes, keyed by table name, so two databases can be
// compared table by table with one QCOMPARE.
QMap<QString, int> tableCounts(Database &db)
{
    QMap<QString, int> counts;
    for (const EntityType &e : kEntityTypes)
        counts.insert(QString::fromLatin1(e.table),
                      db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(e.table)).toInt());
    return counts;
}

// Polls `condition` every 50 ms, handling events between polls, and fails with `what` once more
// than 60 s have passed.
void waitUntil(const std::function<bool()> &condition, const char *what)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > 60000)
            QFAIL(what);
        QTest::qWait(50);
    }
}

// A fault rule as setFaults takes it: matching requests to `path` get `action` with `delayMs`, and
// count is always -1 here.
QJsonObject rule(const QString &path, const QString &action, int delayMs)
{
    return {{QStringLiteral("path"), path},
            {QStringLiteral("action"), action},
            {QStringLiteral("delayMs"), delayMs},
            {QStringLiteral("count"), -1}};
}

// Renames the server's first animal locally ("Locale") and on the server ("Serveur"), so the
// next sync meets a conflict on it; returns its id.
QString editOnBothSides(RefServerProcess &server, const TempDataDir &dir)
{
    // Takes the first animal in the server's list, which the earlier sync has already pulled into
    // the local database.
    const QString id =
        server.records(QStringLiteral("animal")).first().toObject().value(QLatin1String("id")).toString();
    {
        // The scope ends the local database handle and store before the server edit and before any
        // later CLI run opens the same file.
        auto db = openLocalDatabase(dir.paths());
        RecordStore store(*db, SystemClock::instance());
        store.animals.update(
            {{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Locale")}});
    }
    server.upsert(QStringLiteral("animal"),
                  {{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Serveur")}});
    return id;
}

} // namespace

class TestSyncCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loginThenSync()
    {
        RefServerProcess server({QStringLiteral("--seed"), QStringLiteral("5")});
        TempDataDir dir;
        // A wrong password on stdin must end with exit code 1 and the server's error name on
        // stderr.
        const CliRun wrong = cli(dir.path(),
                                 {QStringLiteral("login"), QStringLiteral("--api-url"), server.apiUrl(),
                                  QStringLiteral("--phone"), QLatin1String(RefServerProcess::kPhone)},
                                 {}, "not-the-password\n");
        QCOMPARE(wrong.exitCode, 1);
        QVERIFY(wrong.err.contains("invalid_credentials"));

        // The address is given with a trailing slash; the check on `apiUrl` below expects it
        // echoed back without the slash.
        const CliRun login =
            cli(dir.path(),
                {QStringLiteral("login"), QStringLiteral("--api-url"), server.apiUrl() + QLatin1Char('/'),
                 QStringLiteral("--phone"), QLatin1String(RefServerProcess::kPhone)},
                {}, QByteArray(RefServerProcess::kPassword) + '\n');
        QCOMPARE(login.exitCode, 0);
        const QJsonObject who = login.json().toObject();
        QCOMPARE(who.value(QLatin1String("userName")).toString(), QStringLiteral("Éleveur Démo"));
        QCOMPARE(who.value(QLatin1String("apiUrl")).toString(), server.apiUrl());
        // Neither the password nor a token reaches the output or the stored state.
        static const QRegularExpression tokenLike(QStringLiteral("[0-9a-f]{64}"));
        // Both streams are searched, since the token must reach neither.
        QVERIFY(!tokenLike.match(QString::fromUtf8(login.out + login.err)).hasMatch());
        QFile stored(dir.paths().localStorage());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray state = stored.readAll();
        QVERIFY(!state.contains(RefServerProcess::kPassword));
        QVERIFY(!tokenLike.match(QString::fromUtf8(state)).hasMatch());
        // The address itself is stored, which the later sync without --api-url relies on.
        QVERIFY(state.contains("mevra_last_api_url"));

        // The token comes only from the environment, and the address from what login stored.
        const CliRun run = cli(dir.path(), {QStringLiteral("sync")}, server.login());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject result = run.json().toObject();
        // QJsonObject::keys() is sorted, so this checks that the result has exactly these six keys
        // and no others.
        QCOMPARE(result.keys(), (QStringList{QStringLiteral("conflicts"), QStringLiteral("errors"),
                                             QStringLiteral("failed"), QStringLiteral("pulled"),
                                             QStringLiteral("pushed"), QStringLiteral("setAside")}));
        QVERIFY(result.value(QLatin1String("pulled")).toInt() > 5);

        // Errors in the result still exit 0; a run that cannot start does not.
        const QString url = server.apiUrl();
        // After the kill no server answers at `url`; the token "t" is any nonempty value, as no
        // request gets through.
        server.kill();
        const CliRun offline =
            cli(dir.path(), {QStringLiteral("sync"), QStringLiteral("--api-url"), url}, QStringLiteral("t"));
        // An unreachable server still exits 0; the failure appears only as the first entry of
        // `errors`.
        QCOMPARE(offline.exitCode, 0);
        QVERIFY(offline.json()
                    .toObject()
                    .value(QLatin1String("errors"))
                    .toArray()
                    .first()
                    .toString()
                    .contains(QLatin1String("Failed to fetch")));
        // A plain http address is refused with exit code 64 and a message naming HTTPS, before any
        // request is made.
        const CliRun lan = cli(dir.path(),
                               {QStringLiteral("sync"), QStringLiteral("--api-url"),
                                QStringLiteral("http://192.168.1.20/api/v1")},
                               QStringLiteral("t"));
        QCOMPARE(lan.exitCode, 64);
        QVERIFY(lan.err.contains("HTTPS"));
        // Only when login reports that it did not keep the token: a sync with no token in the
        // environment must exit 2.
        if (!who.value(QLatin1String("tokenStored")).toBool())
            QCOMPARE(cli(dir.path(), {QStringLiteral("sync")}).exitCode, 2);
    }

    void conflictsAndResolve()
    {
        RefServerProcess server({QStringLiteral("--seed"), QStringLiteral("5")});
        TempDataDir dir;
        const QString token = server.login();
        // The first sync pulls the seeded records so the local side has the animal that gets
        // edited.
        QCOMPARE(
            cli(dir.path(), {QStringLiteral("sync"), QStringLiteral("--api-url"), server.apiUrl()}, token)
                .exitCode,
            0);
        const QString id = editOnBothSides(server, dir);
        const CliRun run =
            cli(dir.path(), {QStringLiteral("sync"), QStringLiteral("--api-url"), server.apiUrl()}, token);
        // The sync result counts 2 conflicts, while the conflicts command below lists a single
        // entry for the edited animal.
        QCOMPARE(run.json().toObject().value(QLatin1String("conflicts")).toInt(), 2);

        // Listing conflicts reads only the local database, so no token or address is passed.
        const QJsonArray conflicts = cli(dir.path(), {QStringLiteral("conflicts")}).json().toArray();
        QCOMPARE(conflicts.size(), 1);
        QCOMPARE(conflicts.first().toObject(),
                 (QJsonObject{{QStringLiteral("entityType"), QStringLiteral("animal")},
                              {QStringLiteral("entityId"), id},
                              {QStringLiteral("table"), QStringLiteral("animals")}}));
        // An unknown resolution is a usage error, exit code 64, whatever the record.
        QCOMPARE(cli(dir.path(),
                     {QStringLiteral("resolve"), QStringLiteral("animal"), id, QStringLiteral("sideways")})
                     .exitCode,
                 64);
        // accept_server fetches the server's version, so this call needs both the token and the
        // address.
        QCOMPARE(cli(dir.path(),
                     {QStringLiteral("resolve"), QStringLiteral("animal"), id,
                      QStringLiteral("accept_server"), QStringLiteral("--api-url"), server.apiUrl()},
                     token)
                     .exitCode,
                 0);
        QCOMPARE(cli(dir.path(), {QStringLiteral("conflicts")}).json().toArray().size(), 0);
        auto db = openLocalDatabase(dir.paths());
        // After accept_server the local name is the server's "Serveur", not the local "Locale".
        QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM animals WHERE id = ?1"), {id}).toString(),
                 QStringLiteral("Serveur"));
        // Every record must match the server's; any differences are printed when the check fails.
        const QStringList diffs = compareWithServer(*db, server.allRecords());
        QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join(QLatin1Char('\n'))));
    }

    // Without --api-url, resolve reads the server's version from the address a sign-in stored,
    // like sync does.
    void resolveUsesTheStoredAddress()
    {
        RefServerProcess server({QStringLiteral("--seed"), QStringLiteral("5")});
        TempDataDir dir;
        const QString token = server.login();
        {
            // The scope ends the AppState and its storage before the CLI reads the same file. The
            // secrets live in memory only, so no token is kept, and the third argument is a
            // default address that setApiUrl replaces.
            LocalStorage storage(dir.paths().localStorage());
            MemorySecretStore secrets;
            AppState state(storage, secrets, QStringLiteral("https://api-qa.mevra.dz/api/v1"));
            state.setApiUrl(server.apiUrl());
        }
        // No --api-url here or below: every call depends on the address set above.
        QCOMPARE(cli(dir.path(), {QStringLiteral("sync")}, token).exitCode, 0);
        const QString id = editOnBothSides(server, dir);
        QCOMPARE(cli(dir.path(), {QStringLiteral("sync")}, token)
                     .json()
                     .toObject()
                     .value(QLatin1String("conflicts"))
                     .toInt(),
                 2);

        const CliRun resolved =
            cli(dir.path(),
                {QStringLiteral("resolve"), QStringLiteral("animal"), id, QStringLiteral("accept_server")},
                token);
        // On failure the CLI's stderr is shown as the message.
        QVERIFY2(resolved.exitCode == 0, resolved.err.constData());
        QCOMPARE(cli(dir.path(), {QStringLiteral("conflicts")}).json().toArray().size(), 0);
        auto db = openLocalDatabase(dir.paths());
        QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM animals WHERE id = ?1"), {id}).toString(),
                 QStringLiteral("Serveur"));
        QCOMPARE(compareWithServer(*db, server.allRecords()), QStringList());
    }

    void killedMidPullResumes()
    {
        // 300 animals with six milk records each give enough pages that the kill lands partway
        // through the pull.
        RefServerProcess server({QStringLiteral("--seed"), QStringLiteral("300"),
                                 QStringLiteral("--milk-per-animal"), QStringLiteral("6")});
        const QString token = server.login();
        TempDataDir killed, reference;
        // init creates the local database first, so `watch` can open it before the sync starts
        // writing.
        QCOMPARE(cli(killed.path(), {QStringLiteral("init")}).exitCode, 0);

        // Every pull request is held 300 ms, which leaves time to see progress and kill between
        // pages.
        server.setFaults({rule(QStringLiteral("/sync/pull"), QStringLiteral("delay"), 300)});
        QProcess p;
        p.setProcessEnvironment(cliEnv(token));
        p.start(binPath(QStringLiteral("hestal-cli")),
                {QStringLiteral("--data-dir"), killed.path(), QStringLiteral("sync"),
                 QStringLiteral("--api-url"), server.apiUrl()});
        // A second connection to the same file, used only to watch how far the pull has got.
        auto watch = Database::open(killed.paths().database(), localDatabaseOptions());
        // Killed once some pages are stored, in the middle of the milk pages.
        waitUntil(
            [&] {
                // At least one milk page has been counted, so the kill comes after some milk
                // records are stored and before the pull ends.
                return watch
                           ->scalar(QStringLiteral(
                               "SELECT pull_count FROM sync_metadata WHERE entity_type = 'milk_production'"))
                           .toInt() >= 1;
            },
            "the pull never reached the milk records");
        // QProcess::kill sends SIGKILL on Unix, so the CLI gets no chance to clean up; CrashExit
        // confirms it did not finish on its own.
        p.kill();
        p.waitForFinished();
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);

        // Faults are cleared so the resumed sync and the reference sync run at full speed.
        server.setFaults({});
        const CliRun again =
            cli(killed.path(), {QStringLiteral("sync"), QStringLiteral("--api-url"), server.apiUrl()}, token);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.json().toObject().value(QLatin1String("errors")).toArray().size(), 0);
        // A fresh directory synced in one uninterrupted run gives the expected end state.
        QCOMPARE(cli(reference.path(), {QStringLiteral("sync"), QStringLiteral("--api-url"), server.apiUrl()},
                     token)
                     .exitCode,
                 0);

        auto a = openLocalDatabase(killed.paths());
        auto b = openLocalDatabase(reference.paths());
        // The interrupted file must still pass SQLite's integrity check.
        QCOMPARE(a->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // The same row count in every table rules out missing records and records stored twice
        // after resuming.
        QCOMPARE(tableCounts(*a), tableCounts(*b));
        const QJsonObject records = server.allRecords();
        QCOMPARE(compareWithServer(*a, records), QStringList());
        QCOMPARE(compareWithServer(*b, records), QStringList());
    }

    void killedMidPushIsNotAppliedTwice()
    {
        RefServerProcess server({QStringLiteral("--seed"), QStringLiteral("5")});
        const QString token = server.login();
        TempDataDir dir;
        QCOMPARE(
            cli(dir.path(), {QStringLiteral("sync"), QStringLiteral("--api-url"), server.apiUrl()}, token)
                .exitCode,
            0);
        const QString cow =
            server.records(QStringLiteral("animal")).first().toObject().value(QLatin1String("id")).toString();
        {
            auto db = openLocalDatabase(dir.paths());
            RecordStore store(*db, SystemClock::instance());
            // 120 local milk records, quantities 5 to 124, make 120 changes to push.
            for (int i = 0; i < 120; ++i)
                store.milk.create({{QStringLiteral("animal_id"), cow},
                                   {QStringLiteral("quantity"), 5 + i},
                                   {QStringLiteral("date"), QStringLiteral("2024-04-01")}});
        }
        // Baseline of changes the server has applied, so the checks below count only this push.
        const int before = server.stats().value(QLatin1String("appliedChanges")).toInt();
        // Each push request is held 1.5 s, so the CLI can be killed while the server is still
        // holding it.
        server.setFaults({rule(QStringLiteral("/sync/push"), QStringLiteral("delay"), 1500)});
        QProcess p;
        p.setProcessEnvironment(cliEnv(token));
        p.start(binPath(QStringLiteral("hestal-cli")),
                {QStringLiteral("--data-dir"), dir.path(), QStringLiteral("sync"),
                 QStringLiteral("--api-url"), server.apiUrl()});
        // The server has received the first push request; the CLI is now waiting for its answer.
        waitUntil(
            [&] {
                return server.stats()
                           .value(QLatin1String("requests"))
                           .toObject()
                           .value(QLatin1String("/sync/push"))
                           .toInt() >= 1;
            },
            "the push never reached the server");
        p.kill();
        p.waitForFinished();
        // The server applies the batch although nobody hears its answer.
        waitUntil(
            [&] { return server.stats().value(QLatin1String("appliedChanges")).toInt() == before + 100; },
            "the server did not apply the first batch");
        server.setFaults({});

        const CliRun first =
            cli(dir.path(), {QStringLiteral("sync"), QStringLiteral("--api-url"), server.apiUrl()}, token);
        // The rerun sends the unacknowledged batch of 100 again and reports it as pushed, while
        // the server's count below shows it is not applied a second time.
        QCOMPARE(first.json().toObject().value(QLatin1String("pushed")).toInt(), 100);
        const CliRun second =
            cli(dir.path(), {QStringLiteral("sync"), QStringLiteral("--api-url"), server.apiUrl()}, token);
        // The remaining 20 go in the next sync; in total the server applies before + 120, not
        // before + 220.
        QCOMPARE(second.json().toObject().value(QLatin1String("pushed")).toInt(), 20);
        QCOMPARE(server.stats().value(QLatin1String("appliedChanges")).toInt(), before + 120);

        auto db = openLocalDatabase(dir.paths());
        QCOMPARE(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // Every change_log row must end as pushed, including those of the batch whose answer was
        // lost.
        QCOMPARE(
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM change_log WHERE status != 'pushed'")).toInt(),
            0);
        QCOMPARE(compareWithServer(*db, server.allRecords()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSyncCli)
#include "tst_sync_cli.moc"
