// The two executables from the outside: data folder choice, start-up, failures, CLI JSON.
#include "TestSupport.h"
#include "db/Migrations.h"
#include "host/Startup.h"

#include <QtTest>

using namespace hestal;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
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

QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cliInitAndStatus()
    {
        test::TempDataDir dir;
        const QString d = dir.path() + "/nested/folder";
        Run r = run("hestal-cli", {"--data-dir", d, "init", "--to-version", "9"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(json(r.out), (QJsonObject{{"schema_version", 9}}));

        r = run("hestal-cli", {"status", "--data-dir", d});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(json(r.out).value("schema_version").toInt(), 9);
        QCOMPARE(json(r.out).value("pending_changes").toInt(), 0);
        QVERIFY(json(r.out).value("tables").toObject().contains("sync_queue"));

        r = run("hestal-cli", {"--data-dir", d, "init"});
        QCOMPARE(json(r.out), (QJsonObject{{"schema_version", latestSchemaVersion()}}));
        r = run("hestal-cli", {"--data-dir", d, "status"});
        const QJsonObject status = json(r.out);
        QCOMPARE(status.value("pending_changes").toInt(), 0);
        const QJsonObject tables = status.value("tables").toObject();
        QCOMPARE(tables.size(), 15);
        QCOMPARE(tables.value("sync_metadata").toInt(), 6);
        QCOMPARE(tables.value("heat_config").toInt(), 1);
    }

    void cliRejectsBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("version zero") << QStringList{"init", "--to-version", "0"};
        QTest::newRow("version too high") << QStringList{"init", "--to-version", QString::number(latestSchemaVersion() + 1)};
        QTest::newRow("not a number") << QStringList{"init", "--to-version", "x"};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("status without a database") << QStringList{"status"};
    }
    void cliRejectsBadArguments()
    {
        QFETCH(QStringList, args);
        test::TempDataDir dir;
        const Run r = run("hestal-cli", QStringList{"--data-dir", dir.path()} + args);
        QVERIFY(r.exitCode != 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.isEmpty());
    }

    void environmentVariableChoosesTheFolder()
    {
        test::TempDataDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HESTAL_DATA_DIR", dir.path());
        QCOMPARE(run("hestal-cli", {"init"}, env).exitCode, 0);
        QVERIFY(QFileInfo::exists(dir.path() + "/hestal.db"));
    }

    void appRefusesToStartOnABrokenDatabase()
    {
        test::TempDataDir dir;
        const QByteArray junk = QByteArray("not a database\n").repeated(100);
        {
            QFile f(dir.paths().database());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(junk);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const Run r = run("hestal", {"--data-dir", dir.path()}, env);
        QVERIFY(r.exitCode > 0);
        const QList<QByteArray> lines = r.err.trimmed().split('\n');
        QVERIFY2(lines.contains("error while running Hestal Desktop"), r.err.constData());
        QVERIFY(r.err.contains("file is not a database"));
        QVERIFY(r.err.contains(dir.paths().database().toUtf8()));
        QFile f(dir.paths().database());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), junk);
    }

    // First launch creates and migrates; a later launch purges readings past 90 days.
    void appStartsAndPurgesOldReadings()
    {
        test::TempDataDir dir;
        {
            auto db = openLocalDatabase(dir.paths());
            db->execute("INSERT INTO sensor_data (com_port, animal_number, timestamp_reception) VALUES "
                        "('COM3', '1', strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-91 days')), "
                        "('COM3', '1', strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-89 days')), "
                        "('COM3', '2', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))");
        }
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.start(test::binPath("hestal"), {"--data-dir", dir.path()});
        QVERIFY(app.waitForStarted());
        auto db = Database::open(dir.paths().database(), localDatabaseOptions());
        QTRY_COMPARE_WITH_TIMEOUT(db->scalar("SELECT COUNT(*) FROM sensor_data").toInt(), 2, 20000);
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        if (!app.waitForFinished(5000))
            app.kill();
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
