// hestal-cli's collar commands run as a user would, against the collar simulator: one raw
// answer parsed from stdin, a polling session printing its events, the stored readings, the purge.
#include "CollarTestKit.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace hestal;

namespace {

// Outcome of one hestal-cli run. The exit code stays -1 until a run fills it in, and both output
// streams are captured whole.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts hestal-cli with `--data-dir` placed ahead of the test's own arguments, so every command
// works in the test's folder. It then feeds `input` on stdin and returns the exit code and both
// streams once the process ends. A start that takes over 10 s or a run over 120 s aborts the whole
// test binary through qFatal, not just the current test.
Run cli(const QString &dataDir, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(test::binPath(QStringLiteral("hestal-cli")),
            QStringList{QStringLiteral("--data-dir"), dataDir} + args);
    if (!p.waitForStarted(10000))
        qFatal("hestal-cli did not start");
    // Closing the write channel right after writing signals end of input, so the child reads
    // exactly `input` and no more, even when it is empty.
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        qFatal("hestal-cli did not finish");
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

} // namespace

// Each `_data` slot feeds rows to the test slot of the same name, following the QtTest convention.
class CliCollarsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseFrame();
    void parseFrameRefuses_data();
    void parseFrameRefuses();
    void pollStoresAndPrintsEvents();
    void pollRefusesBadAnimals_data();
    void pollRefusesBadAnimals();
    void pollFailsWhenThePortDoesNotOpen_data();
    void pollFailsWhenThePortDoesNotOpen();
};

namespace {

// The "event" member of each JSON line a poll printed.
QStringList eventNames(const QByteArray &out)
{
    // Empty lines are skipped, which covers the one left after the final newline. A line that is
    // not a JSON object yields an empty name rather than failing here, so the caller's list
    // comparison catches it.
    QStringList names;
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty())
            names << QJsonDocument::fromJson(line).object().value(QLatin1String("event")).toString();
    return names;
}

} // namespace

// The answer mixes a byte count, a status line and a trailer around one JSON object. Only that
// object becomes the frame: `t` 38 is printed as `temperature` 38.0, and `--animal 7` comes back
// as the string "7".
void CliCollarsTest::parseFrame()
{
    test::TempDataDir dir;
    Run r = cli(dir.path(),
                {QStringLiteral("parse-frame"), QStringLiteral("--port"), QStringLiteral("COM3"),
                 QStringLiteral("--animal"), QStringLiteral("7")},
                "received 64 bytes:\r\nsuccess listning\r\n{\"t\":38,\"lat\":36.7}\r\nend");
    QCOMPARE(r.exitCode, 0);
    // This check runs on the raw bytes because a JSON parse would read 38 and 38.0 as the same
    // number.
    QVERIFY(r.out.contains("\"temperature\":38.0"));
    const QJsonObject frame = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(frame.value(QLatin1String("animal_number")).toString(), QStringLiteral("7"));
    QCOMPARE(frame.value(QLatin1String("latitude")).toDouble(), 36.7);
    // A frame has exactly 19 members, so a field added or dropped anywhere fails this check.
    QCOMPARE(frame.keys().size(), 19);
}

// Each row is an answer parse-frame must refuse. They include a lone header-like line, an unknown
// key, an object with no reading, and a megabyte of noise.
void CliCollarsTest::parseFrameRefuses_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("a lone year") << QByteArray("YEAR:2025");
    QTest::newRow("an unknown key") << QByteArray("foo:1");
    QTest::newRow("an object without a reading") << QByteArray(R"({"id":7})");
    // The fixed seed 11 makes the noise the same bytes on every run, so a failure can be
    // reproduced.
    QRandomGenerator rng(11);
    // The buffer holds 1024 × 1024 = 1,048,576 bytes. Each one is overwritten below with a value
    // from 0 to 255, so the bytes include invalid UTF-8.
    QByteArray noise(1024 * 1024, '\0');
    for (char &c : noise)
        c = char(rng.bounded(256));
    QTest::newRow("1 MiB of random bytes") << noise;
}

// An unreadable answer is an error (exit 2, the parser's text on stderr), never a frame of zeros.
void CliCollarsTest::parseFrameRefuses()
{
    QFETCH(QByteArray, input);
    test::TempDataDir dir;
    const Run r = cli(dir.path(),
                      {QStringLiteral("parse-frame"), QStringLiteral("--port"), QStringLiteral("COM3"),
                       QStringLiteral("--animal"), QStringLiteral("7")},
                      input);
    // A refusal prints nothing on stdout, so no partial frame reaches a caller.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    // The raw text comes back as it was read: UTF-8, bad sequences replaced.
    QCOMPARE(r.err, "Could not parse sensor response from COM3. Raw data: " +
                        QString::fromUtf8(input).toUtf8() + "\n");
}

// The simulator answers for two collars in CSV form. One round for animal 2 must print a log event
// first, a connecting event and exactly one frame with no error. The `frames` command must then
// return that same frame from the database, and a purge run afterwards prints 0.
void CliCollarsTest::pollStoresAndPrintsEvents()
{
    test::TempDataDir dir;
    // `sim` lives until the end of the test, so its port stays open through every CLI run below.
    test::CollarSimulator sim({QStringLiteral("--collars"), QStringLiteral("2"), QStringLiteral("--format"),
                               QStringLiteral("csv")});
    Run r = cli(dir.path(), {QStringLiteral("poll"), QStringLiteral("--port"), sim.port(),
                             QStringLiteral("--animals"), QStringLiteral("2"), QStringLiteral("--rounds"),
                             QStringLiteral("1"), QStringLiteral("--read-timeout"), QStringLiteral("5")});
    QCOMPARE(r.exitCode, 0);
    QJsonObject frame;
    QStringList names;
    for (const QByteArray &line : r.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
        // The offending line is the failure message, so a non-JSON line shows up in the test log
        // as printed.
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        names << o.value(QLatin1String("event")).toString();
        // Only the payload of the last frame event is kept. The count check below makes sure there
        // was exactly one.
        if (names.last() == QLatin1String("sensor:frame"))
            frame = o.value(QLatin1String("payload")).toObject();
    }
    QCOMPARE(names.first(), QStringLiteral("sensor:log"));
    QVERIFY(names.contains(QStringLiteral("sensor:connecting")));
    QCOMPARE(names.count(QStringLiteral("sensor:frame")), 1);
    QCOMPARE(names.count(QStringLiteral("sensor:error")), 0);
    QCOMPARE(frame.value(QLatin1String("animal_number")).toString(), QStringLiteral("2"));

    // This second run uses the same data folder, so it reads what the poll stored.
    r = cli(dir.path(), {QStringLiteral("frames"), QStringLiteral("--animal"), QStringLiteral("2")});
    QCOMPARE(r.exitCode, 0);
    const QJsonArray stored = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(stored.size(), 1);
    // The stored record must equal the printed payload member for member, so printing and storage
    // cannot drift apart.
    QCOMPARE(stored.first().toObject(), frame);

    r = cli(dir.path(), {QStringLiteral("purge-sensors")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), QByteArray("0"));
}

// Each row pairs an `--animals` value with the item the message must quote. "123456789" has nine
// digits and exceeds 99999999. "1,,2" quotes an empty item. In "3, abc,-5,99999999999", "3" passes
// and " abc" is quoted as "abc", trimmed, even though two later items are also bad.
void CliCollarsTest::pollRefusesBadAnimals_data()
{
    QTest::addColumn<QString>("animals");
    QTest::addColumn<QString>("bad");
    QTest::newRow("letters") << "abc"
                             << "abc";
    QTest::newRow("a negative number") << "-5"
                                       << "-5";
    QTest::newRow("more than eight digits") << "123456789"
                                            << "123456789";
    QTest::newRow("zero") << "0"
                          << "0";
    QTest::newRow("a fraction") << "1.5"
                                << "1.5";
    QTest::newRow("an empty item") << "1,,2"
                                   << "";
    QTest::newRow("the first bad one of a list") << "3, abc,-5,99999999999"
                                                 << "abc";
}

// A bad collar list stops the command before it opens the database or the port.
void CliCollarsTest::pollRefusesBadAnimals()
{
    QFETCH(QString, animals);
    QFETCH(QString, bad);
    test::TempDataDir dir;
    // The port path is never created. The test relies on the refusal happening before any attempt
    // to open it.
    const QString port = dir.file(QStringLiteral("no-tty"));
    const Run r =
        cli(dir.path(), {QStringLiteral("poll"), QStringLiteral("--port"), port, QStringLiteral("--animals"),
                         animals, QStringLiteral("--rounds"), QStringLiteral("1")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.out.isEmpty(), r.out.constData());
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("--animals: \"%1\" is not an animal number (1 to 99999999, comma-separated)\n")
                 .arg(bad));
    // No database file in the folder shows the command stopped before touching storage.
    QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("hestal.db"))));
}

// Neither a missing path nor a plain file is a serial device, so opening fails in both cases.
void CliCollarsTest::pollFailsWhenThePortDoesNotOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no such device") << "missing";
    QTest::newRow("a plain file") << "file";
}

// The session cannot start: the events still say why, and the command fails with the open error.
void CliCollarsTest::pollFailsWhenThePortDoesNotOpen()
{
    QFETCH(QString, kind);
    test::TempDataDir dir;
    const QString port = dir.file(QStringLiteral("not-a-tty"));
    if (kind == QLatin1String("file")) {
        QFile f(port);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file gets some content so it is a real, non-empty file rather than an empty one.
        f.write("bovin_n");
    }
    const Run r =
        cli(dir.path(), {QStringLiteral("poll"), QStringLiteral("--port"), port, QStringLiteral("--animals"),
                         QStringLiteral("1,2"), QStringLiteral("--rounds"), QStringLiteral("1")});
    // Exit 1 is distinct from the argument-error code 2 checked in the tests above.
    QCOMPARE(r.exitCode, 1);
    const QString prefix = QStringLiteral("Cannot open %1 at 115200 baud: ").arg(port);
    // Stderr must be exactly one line, starting with the port and the 115200 baud rate. The rest
    // is the system's error text, which varies by platform, so only the prefix is compared.
    QVERIFY2(r.err.startsWith(prefix.toUtf8()) && r.err.endsWith('\n') && r.err.count('\n') == 1,
             r.err.constData());
    QCOMPARE(eventNames(r.out), QStringList({QStringLiteral("sensor:log"), QStringLiteral("sensor:error")}));
    const QJsonObject error =
        QJsonDocument::fromJson(r.out.split('\n').at(1)).object().value(QLatin1String("payload")).toObject();
    // The error event's message plus a newline must equal stderr byte for byte, so both channels
    // report the same reason.
    QCOMPARE(error.value(QLatin1String("message")).toString().toUtf8() + '\n', r.err);
}

QTEST_GUILESS_MAIN(CliCollarsTest)
#include "tst_cli_collars.moc"
