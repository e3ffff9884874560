// hestal-cli's collar commands run as a user would, against the collar simulator: one raw
// answer parsed from stdin, a polling session printing its events, the stored readings, the purge.
#include "CollarTestKit.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace hestal;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run cli(const QString &dataDir, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(test::binPath(QStringLiteral("hestal-cli")),
            QStringList{QStringLiteral("--data-dir"), dataDir} + args);
    if (!p.waitForStarted(10000))
        qFatal("hestal-cli did not start");
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        qFatal("hestal-cli did not finish");
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

} // namespace

class CliCollarsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseFrame();
    void pollStoresAndPrintsEvents();
};

void CliCollarsTest::parseFrame()
{
    test::TempDataDir dir;
    Run r = cli(dir.path(), {"parse-frame", "--port", "COM3", "--animal", "7"},
                "received 64 bytes:\r\nsuccess listning\r\n{\"t\":38,\"lat\":36.7}\r\nend");
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("\"temperature\":38.0"));
    const QJsonObject frame = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(frame.value(QLatin1String("animal_number")).toString(), QStringLiteral("7"));
    QCOMPARE(frame.value(QLatin1String("latitude")).toDouble(), 36.7);
    QCOMPARE(frame.keys().size(), 19);

    r = cli(dir.path(), {"parse-frame", "--port", "COM3", "--animal", "7"}, "YEAR:2025");
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err, QByteArray("Could not parse sensor response from COM3. Raw data: YEAR:2025\n"));
}

void CliCollarsTest::pollStoresAndPrintsEvents()
{
    test::TempDataDir dir;
    test::CollarSimulator sim({"--collars", "2", "--format", "csv"});
    Run r = cli(dir.path(),
                {"poll", "--port", sim.port(), "--animals", "2", "--rounds", "1", "--read-timeout", "5"});
    QCOMPARE(r.exitCode, 0);
    QJsonObject frame;
    QStringList names;
    for (const QByteArray &line : r.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        names << o.value(QLatin1String("event")).toString();
        if (names.last() == QLatin1String("sensor:frame"))
            frame = o.value(QLatin1String("payload")).toObject();
    }
    QCOMPARE(names.first(), QStringLiteral("sensor:log"));
    QVERIFY(names.contains(QStringLiteral("sensor:connecting")));
    QCOMPARE(names.count(QStringLiteral("sensor:frame")), 1);
    QCOMPARE(names.count(QStringLiteral("sensor:error")), 0);
    QCOMPARE(frame.value(QLatin1String("animal_number")).toString(), QStringLiteral("2"));

    r = cli(dir.path(), {"frames", "--animal", "2"});
    QCOMPARE(r.exitCode, 0);
    const QJsonArray stored = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toObject(), frame);

    r = cli(dir.path(), {"purge-sensors"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), QByteArray("0"));
}

QTEST_GUILESS_MAIN(CliCollarsTest)
#include "tst_cli_collars.moc"
