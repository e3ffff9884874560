// hestal-cli backup / backups / restore / export-all as a user runs them: a restored copy's
// pending changes reach hestal-refserver once, a restore waits for the window to let go of the
// database, and the full export opens with a standard unzip tool and matches the tables.
#include "RefServerProcess.h"
#include "TestSupport.h"
#include "core/db/Backup.h"
#include "core/db/RecordStore.h"
#include "core/host/Startup.h"

#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

// exitCode stays -1 unless a run fills it. json() parses all of stdout: an array stays an array,
// and anything else goes through object(), so output that isn't JSON reads as an empty object and
// callers get their defaults.
struct CliRun {
    int exitCode = -1;
    QByteArray out, err;
    QJsonValue json() const
    {
        const QJsonDocument d = QJsonDocument::fromJson(out);
        return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
    }
};

// Runs the CLI on one data dir and waits up to two minutes, then returns its exit code and both
// output streams.
CliRun cli(const QString &dataDir, const QStringList &args, const QString &token = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first so a HESTAL_TOKEN inherited from the test runner never reaches a run meant to
    // have no token, such as backup or restore.
    env.remove(QStringLiteral("HESTAL_TOKEN"));
    if (!token.isEmpty())
        env.insert(QStringLiteral("HESTAL_TOKEN"), token);
    p.setProcessEnvironment(env);
    p.start(binPath(QStringLiteral("hestal-cli")), QStringList{QStringLiteral("--data-dir"), dataDir} + args);
    p.waitForFinished(120000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// -1 when stdout has no "pushed" number, which tells a failed run apart from one that sent
// nothing.
int pushed(const CliRun &run)
{
    return run.json().toObject().value(QLatin1String("pushed")).toInt(-1);
}

// Opens the database directly and counts the change_log rows still waiting to be sent.
int pending(const AppPaths &paths)
{
    auto db = openLocalDatabase(paths);
    return db->scalar(QStringLiteral("SELECT count(*) FROM change_log WHERE status = 'pending'")).toInt();
}

// Runs python3 and returns its standard output; fails the test when it does not exit 0.
QByteArray python(const QStringList &args)
{
    // On a failure it only logs stderr and returns an empty array, so the caller's own check on
    // the output is what fails.
    QProcess p;
    p.start(QStringLiteral("python3"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("python3 %s: %s", qPrintable(args.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// The archive read back by Python's own zip and csv modules: {"<table>.csv": [[cells]…], …}.
const char *kReadArchive = R"(
import csv, io, json, sys, zipfile
out = {}
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        data = z.read(name).decode('utf-8-sig')
        out[name] = list(csv.reader(io.StringIO(data))) if name.endswith('.csv') else json.loads(data)
print(json.dumps(out))
)";

// Gives the text the export is expected to write for a stored value: empty for null or undefined,
// a number as a whole integer, anything else as its string. 12.75 would come out as 12, so the
// loop handles decimals before calling this.
QString cellOf(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return {};
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return v.toString();
}

} // namespace

class TestBackupCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sync once, create a farm and an animal locally, take a backup, push both, restore the
    // backup, then sync again and expect the server to count no new change.
    void restoreThenSyncPushesOnce()
    {
        RefServerProcess server({QStringLiteral("--seed"), QStringLiteral("3")});
        const QString token = server.login();
        TempDataDir dir;
        const QStringList sync{QStringLiteral("sync"), QStringLiteral("--api-url"), server.apiUrl()};
        QCOMPARE(cli(dir.path(), sync, token).exitCode, 0);
        QString farm;
        {
            auto db = openLocalDatabase(dir.paths());
            RecordStore store(*db, SystemClock::instance());
            farm = store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme sauvée")}})
                       .value(QLatin1String("id"))
                       .toString();
            store.animals.create({{QStringLiteral("elevage_id"), farm},
                                  {QStringLiteral("name"), QStringLiteral("Blanchette")},
                                  {QStringLiteral("sex"), QStringLiteral("femelle")}});
        }
        // Two pending changes: the farm and the animal.
        QCOMPARE(pending(dir.paths()), 2);
        const CliRun taken = cli(dir.path(), {QStringLiteral("backup")});
        QCOMPARE(taken.exitCode, 0);
        const QString copy = taken.json().toObject().value(QLatin1String("file")).toString();

        // The baseline is taken after the backup, so the totals are relative: applied + 2 after
        // the first push, and still applied + 2 after the restored changes are sent again.
        const int applied = server.stats().value(QLatin1String("appliedChanges")).toInt();
        QCOMPARE(pushed(cli(dir.path(), sync, token)), 2);
        QCOMPARE(server.stats().value(QLatin1String("appliedChanges")).toInt(), applied + 2);
        QCOMPARE(pending(dir.paths()), 0);

        // The copy brings the two changes back as pending; sending them again changes nothing on
        // the server (same idempotency keys) and settles them locally.
        const CliRun restored = cli(dir.path(), {QStringLiteral("restore"), copy});
        QVERIFY2(restored.exitCode == 0, restored.err.constData());
        QCOMPARE(pending(dir.paths()), 2);
        const CliRun again = cli(dir.path(), sync, token);
        QCOMPARE(again.json().toObject().value(QLatin1String("conflicts")).toInt(), 0);
        QCOMPARE(pending(dir.paths()), 0);
        QCOMPARE(server.stats().value(QLatin1String("appliedChanges")).toInt(), applied + 2);
        // Counted by name, so the restored create would show as a second farm if it were applied
        // again.
        int farmsNamed = 0;
        for (const QJsonValue &f : server.records(QStringLiteral("elevage")))
            farmsNamed +=
                f.toObject().value(QLatin1String("name")).toString() == QStringLiteral("Ferme sauvée");
        QCOMPARE(farmsNamed, 1);
        // A further sync finds nothing pending and pushes 0.
        QCOMPARE(pushed(cli(dir.path(), sync, token)), 0);
    }

    void restoreRefusesWhileTheAppHoldsTheDatabase()
    {
        TempDataDir dir;
        QCOMPARE(cli(dir.path(), {QStringLiteral("init")}).exitCode, 0);
        const CliRun taken = cli(dir.path(), {QStringLiteral("backup")});
        const QString copy = taken.json().toObject().value(QLatin1String("file")).toString();
        QVERIFY(QFileInfo::exists(copy));
        {
            // Holds the lock that backup::lockPath gives for the database, the same lock the
            // window holds; tryLock(0) takes it at once or fails. It is held until the block ends.
            QLockFile window(backup::lockPath(dir.paths().database()));
            QVERIFY(window.tryLock(0));
            const CliRun refused = cli(dir.path(), {QStringLiteral("restore"), copy});
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains("Hestal Desktop is running"), refused.err.constData());
            // The refused restore added no backup: only the copy taken above is listed.
            QCOMPARE(backup::list(dir.path() + QStringLiteral("/backups")).size(), 1);
        }
        // Once the window has let go the restore runs.
        QCOMPARE(cli(dir.path(), {QStringLiteral("restore"), copy}).exitCode, 0);

        // A damaged copy is listed as such and refused.
        const QString damaged = dir.path() + QStringLiteral("/backups/hestal-20300101-000000Z.db");
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 8192 bytes of one repeated byte, which is not a readable database.
        f.write(QByteArray(8192, '\x5a'));
        f.close();
        const QJsonArray listed = cli(dir.path(), {QStringLiteral("backups")}).json().toArray();
        // The test expects the damaged file first in the listing; its name carries the latest
        // timestamp.
        QCOMPARE(listed.first().toObject().value(QLatin1String("file")).toString(), damaged);
        QVERIFY(listed.first().toObject().value(QLatin1String("damaged")).toBool());
        QVERIFY(!listed.last().toObject().value(QLatin1String("damaged")).toBool());
        const CliRun refused = cli(dir.path(), {QStringLiteral("restore"), damaged});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("damaged"), refused.err.constData());
    }

    void exportAllMatchesTheTables()
    {
        TempDataDir dir;
        QString farm;
        {
            auto db = openLocalDatabase(dir.paths());
            RecordStore store(*db, SystemClock::instance());
            // A name holding a comma, a double quote and a newline, all of which CSV must quote or
            // rewrite.
            farm =
                store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme, \"Les Pins\"\nNord")}})
                    .value(QLatin1String("id"))
                    .toString();
            // A text starting with "=", which a spreadsheet would read as a formula, a
            // right-to-left script, and a plain name.
            const QStringList names{QStringLiteral("=SUM(A1)"), QStringLiteral("بقرة"),
                                    QStringLiteral("Rose")};
            for (const QString &name : names) {
                const QString cow = store.animals
                                        .create({{QStringLiteral("elevage_id"), farm},
                                                 {QStringLiteral("name"), name},
                                                 {QStringLiteral("sex"), QStringLiteral("femelle")}})
                                        .value(QLatin1String("id"))
                                        .toString();
                store.milk.create({{QStringLiteral("animal_id"), cow},
                                   {QStringLiteral("quantity"), 12.75},
                                   {QStringLiteral("date"), QStringLiteral("2024-04-01")}});
            }
        }
        QFile storage(dir.paths().localStorage());
        QVERIFY(storage.open(QIODevice::WriteOnly));
        // Settings holding a token and a password, so the archive can be checked to carry the
        // language but none of the secrets.
        storage.write(R"({"state": {"language": "ar", "token": "abc123", "auth": {"password": "p"}}})");
        storage.close();

        const QString zip = dir.path() + QStringLiteral("/tout.zip");
        const CliRun run = cli(dir.path(), {QStringLiteral("export-all"), QStringLiteral("--out"), zip});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        // Python's zipfile -t reads every entry and prints "Done testing" only when the archive
        // reads back.
        QVERIFY(python({QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-t"), zip})
                    .contains("Done testing"));
        const QJsonObject archive =
            QJsonDocument::fromJson(python({QStringLiteral("-c"), QString::fromLatin1(kReadArchive), zip}))
                .object();

        auto db = openLocalDatabase(dir.paths());
        QStringList tables;
        for (const Row &t :
             db->select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                       "name NOT LIKE 'sqlite%' ORDER BY name")))
            tables << t.value(QLatin1String("name")).toString();
        // One CSV per table plus one settings.json.
        QCOMPARE(archive.size(), tables.size() + 1);
        // The texts a spreadsheet would misread, as the export writes them.
        const QHash<QString, QString> mended{
            {QStringLiteral("Ferme, \"Les Pins\"\nNord"), QStringLiteral("Ferme; \"Les Pins\" Nord")},
            {QStringLiteral("=SUM(A1)"), QStringLiteral("'=SUM(A1)")}};
        for (const QString &table : std::as_const(tables)) {
            const QJsonArray csv = archive.value(table + QStringLiteral(".csv")).toArray();
            QVERIFY2(!csv.isEmpty(), qPrintable(table));
            QStringList columns;
            for (const Row &c : db->select(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), {table}))
                columns << c.value(QLatin1String("name")).toString();
            // The header row lists the columns in table order.
            QCOMPARE(csv.first().toArray().toVariantList(), QVariant(columns).toList());
            const Rows rows = db->select(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
            // One line after the header for each row, in the same order as SELECT * returns them.
            QCOMPARE(csv.size() - 1, rows.size());
            for (int r = 0; r < rows.size(); ++r) {
                const QJsonArray line = csv.at(r + 1).toArray();
                for (int c = 0; c < columns.size(); ++c) {
                    const QJsonValue value = rows[r].value(columns[c]);
                    // A decimal reads back as the same number.
                    if (value.isDouble() && value.toDouble() != double(qint64(value.toDouble()))) {
                        QCOMPARE(line.at(c).toString().toDouble(), value.toDouble());
                        continue;
                    }
                    const QString stored = cellOf(value);
                    QCOMPARE(line.at(c).toString(), mended.value(stored, stored));
                }
            }
        }
        // A header plus three animals, and a header plus three milk records.
        QCOMPARE(archive.value(QLatin1String("animals.csv")).toArray().size(), 4);
        QCOMPARE(archive.value(QLatin1String("milk_productions.csv")).toArray().size(), 4);
        const QJsonObject settings = archive.value(QLatin1String("settings.json")).toObject();
        // settings.json nests the saved local storage under "localstorage.json".
        const QJsonObject state = settings.value(QLatin1String("localstorage.json"))
                                      .toObject()
                                      .value(QLatin1String("state"))
                                      .toObject();
        QCOMPARE(state.value(QLatin1String("language")).toString(), QStringLiteral("ar"));
        // The token is dropped, auth is emptied, and the token's text appears nowhere in the
        // serialized archive.
        QVERIFY(!state.contains(QLatin1String("token")));
        QVERIFY(state.value(QLatin1String("auth")).toObject().isEmpty());
        QVERIFY(!QJsonDocument(archive).toJson().contains("abc123"));
    }
};

QTEST_GUILESS_MAIN(TestBackupCli)
#include "tst_backup_cli.moc"
