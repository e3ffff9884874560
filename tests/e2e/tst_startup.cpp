// The two executables from the outside: data folder choice, start-up, failures, CLI JSON.
#include "DamagedFiles.h"
#include "TestSupport.h"
#include "core/db/Migrations.h"
#include "core/host/Startup.h"

#include <QtTest>

using namespace hestal;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs a built executable with the given environment, the caller's own by default. After 60
// seconds it is killed, and -1 is reported for any abnormal exit.
Run run(const QString &program, const QStringList &args,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(test::binPath(program), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Returns an empty object when the text is not a JSON object, so comparisons fail cleanly.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // init creates the missing nested folders, and --to-version stops migrations at schema 9. A
    // later plain init migrates the same database up to the latest version. status must then count
    // 18 tables, with 6 reported for sync_metadata and 1 for heat_config.
    void cliInitAndStatus()
    {
        test::TempDataDir dir;
        const QString d = dir.path() + QStringLiteral("/nested/folder");
        Run r = run(QStringLiteral("hestal-cli"), {QStringLiteral("--data-dir"), d, QStringLiteral("init"),
                                                   QStringLiteral("--to-version"), QStringLiteral("9")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(json(r.out), (QJsonObject{{QStringLiteral("schema_version"), 9}}));

        // --data-dir is accepted after the command as well as before it.
        r = run(QStringLiteral("hestal-cli"), {QStringLiteral("status"), QStringLiteral("--data-dir"), d});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(json(r.out).value(QStringLiteral("schema_version")).toInt(), 9);
        QCOMPARE(json(r.out).value(QStringLiteral("pending_changes")).toInt(), 0);
        QVERIFY(
            json(r.out).value(QStringLiteral("tables")).toObject().contains(QStringLiteral("sync_queue")));

        r = run(QStringLiteral("hestal-cli"), {QStringLiteral("--data-dir"), d, QStringLiteral("init")});
        QCOMPARE(json(r.out), (QJsonObject{{QStringLiteral("schema_version"), latestSchemaVersion()}}));
        r = run(QStringLiteral("hestal-cli"), {QStringLiteral("--data-dir"), d, QStringLiteral("status")});
        const QJsonObject status = json(r.out);
        QCOMPARE(status.value(QStringLiteral("pending_changes")).toInt(), 0);
        const QJsonObject tables = status.value(QStringLiteral("tables")).toObject();
        // with the collar assignments, the heat detection state and the summed yields
        QCOMPARE(tables.size(), 18);
        QVERIFY(tables.contains(QStringLiteral("milk_figures")));
        QCOMPARE(tables.value(QStringLiteral("sync_metadata")).toInt(), 6);
        QCOMPARE(tables.value(QStringLiteral("heat_config")).toInt(), 1);
    }

    void cliRejectsBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        // Every row must exit non-zero, print nothing on stdout and explain itself on stderr.
        // Scripts reading stdout as JSON therefore never get partial output.
        QTest::newRow("version zero")
            << QStringList{QStringLiteral("init"), QStringLiteral("--to-version"), QStringLiteral("0")};
        QTest::newRow("version too high")
            << QStringList{QStringLiteral("init"), QStringLiteral("--to-version"),
                           QString::number(latestSchemaVersion() + 1)};
        QTest::newRow("not a number")
            << QStringList{QStringLiteral("init"), QStringLiteral("--to-version"), QStringLiteral("x")};
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")};
        // status refuses a folder that has no database yet instead of creating one.
        QTest::newRow("status without a database") << QStringList{QStringLiteral("status")};
    }
    void cliRejectsBadArguments()
    {
        QFETCH(QStringList, args);
        test::TempDataDir dir;
        const Run r =
            run(QStringLiteral("hestal-cli"), QStringList{QStringLiteral("--data-dir"), dir.path()} + args);
        QVERIFY(r.exitCode != 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.isEmpty());
    }

    void environmentVariableChoosesTheFolder()
    {
        test::TempDataDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no --data-dir, HESTAL_DATA_DIR chooses the folder, and init creates hestal.db in
        // it.
        env.insert(QStringLiteral("HESTAL_DATA_DIR"), dir.path());
        QCOMPARE(run(QStringLiteral("hestal-cli"), {QStringLiteral("init")}, env).exitCode, 0);
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/hestal.db")));
    }

    void appRefusesToStartOnABrokenDatabase()
    {
        test::TempDataDir dir;
        // 1500 bytes that are not SQLite. The app must exit 1, name the file and the "file is not
        // a database" cause, and leave the bytes unchanged.
        const QByteArray junk = QByteArray("not a database\n").repeated(100);
        {
            QFile f(dir.paths().database());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(junk);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Run r = run(QStringLiteral("hestal"), {QStringLiteral("--data-dir"), dir.path()}, env);
        QCOMPARE(r.exitCode, 1);
        const QList<QByteArray> lines = r.err.trimmed().split('\n');
        QVERIFY2(lines.contains("error while running Hestal Desktop"), r.err.constData());
        QVERIFY(r.err.contains("file is not a database"));
        QVERIFY(r.err.contains(dir.paths().database().toUtf8()));
        QFile f(dir.paths().database());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), junk);
    }

    // Both fronts refuse a file they must not use, say why and which file, and leave it as it was.
    void refusesAnUnusableDataFolderUntouched_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("says");
        const QString newer =
            QStringLiteral("was written by a newer Hestal Desktop (schema version 99; this version "
                           "knows up to %1)")
                .arg(latestSchemaVersion());
        const QString damaged = QStringLiteral("is damaged (integrity check: ");
        const QString file = QStringLiteral("is a file, not a folder");
        // The window app and the CLI are each run against a database from a newer schema, a
        // database with damaged pages, and a data folder path that is a regular file.
        QTest::newRow("window, newer version") << "hestal" << QStringList{} << "newer" << newer;
        QTest::newRow("status, newer version")
            << "hestal-cli" << QStringList{QStringLiteral("status")} << "newer" << newer;
        QTest::newRow("init, newer version")
            << "hestal-cli" << QStringList{QStringLiteral("init")} << "newer" << newer;
        QTest::newRow("window, damaged pages") << "hestal" << QStringList{} << "damaged" << damaged;
        QTest::newRow("status, damaged pages")
            << "hestal-cli" << QStringList{QStringLiteral("status")} << "damaged" << damaged;
        QTest::newRow("window, data folder is a file") << "hestal" << QStringList{} << "file" << file;
        QTest::newRow("status, data folder is a file")
            << "hestal-cli" << QStringList{QStringLiteral("status")} << "file" << file;
    }
    void refusesAnUnusableDataFolderUntouched()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, fixture);
        QFETCH(QString, says);
        test::TempDataDir dir;
        AppPaths paths = dir.paths();
        if (fixture == QStringLiteral("newer")) {
            test::writeNewerDatabase(paths);
        } else if (fixture == QStringLiteral("damaged")) {
            QVERIFY(test::writeDamagedDatabase(paths));
        } else {
            // The data folder path is made to point at an ordinary file with content of its own.
            paths.dataDir = dir.file(QStringLiteral("hestal-data"));
            QFile f(paths.dataDir);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a breeder's notes\n");
        }
        // The file that must stay untouched: the data folder path itself in the "file" case, the
        // database otherwise.
        const QString watched = fixture == QStringLiteral("file") ? paths.dataDir : paths.database();
        const QByteArray before = test::fileBytes(watched);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Run r = run(program, QStringList{QStringLiteral("--data-dir"), paths.dataDir} + args, env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        const QString err = QString::fromUtf8(r.err);
        // The message is the native path, a space, then the reason.
        QVERIFY2(err.contains(QDir::toNativeSeparators(watched) + QStringLiteral(" ") + says),
                 qPrintable(err));
        // The window app prints a generic failure line, with the cause on the line after it.
        if (program == QStringLiteral("hestal")) {
            // The cause follows the failure line.
            const QStringList lines = err.split(QLatin1Char('\n'));
            const qsizetype at = lines.indexOf(QLatin1String("error while running Hestal Desktop"));
            QVERIFY2(at >= 0, qPrintable(err));
            QVERIFY2(lines.value(at + 1).contains(says), qPrintable(err));
        }
        // Byte-for-byte unchanged after the refusal.
        QCOMPARE(test::fileBytes(watched), before);
    }

    // First launch creates and migrates; a later launch purges readings past 90 days.
    void appStartsAndPurgesOldReadings()
    {
        // openLocalDatabase creates and migrates the database before the app first runs. Three
        // readings are stored, aged 91 days, 89 days and now, so a purge past 90 days should leave
        // 2.
        test::TempDataDir dir;
        {
            auto db = openLocalDatabase(dir.paths());
            db->execute(QStringLiteral(
                "INSERT INTO sensor_data (com_port, animal_number, timestamp_reception) VALUES "
                "('COM3', '1', strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-91 days')), "
                "('COM3', '1', strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-89 days')), "
                "('COM3', '2', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))"));
        }
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(test::binPath(QStringLiteral("hestal")), {QStringLiteral("--data-dir"), dir.path()});
        QVERIFY(app.waitForStarted());
        // The test opens the same database while the app runs. QTRY polls the count for up to 20
        // seconds until the purge has happened.
        auto db = Database::open(dir.paths().database(), localDatabaseOptions());
        QTRY_COMPARE_WITH_TIMEOUT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM sensor_data")).toInt(), 2,
                                  20000);
        // The app is still running after the purge, so start-up did not end the process.
        QCOMPARE(app.state(), QProcess::Running);
        // terminate() asks the app to close. If it has not exited within 5 seconds, it is killed.
        app.terminate();
        if (!app.waitForFinished(5000))
            app.kill();
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
