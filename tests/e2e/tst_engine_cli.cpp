// hestal-cli calendar / alerts / heat-score as a user or a script runs them.
#include "FarmFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

using namespace hestal;

namespace {

// Outcome of one hestal-cli run: the exit code with both output streams. exitCode stays -1 when
// the process does not finish in time, because cli then returns a default Run.
struct Run {
    int exitCode = -1;
    QByteArray out, err;
    QJsonValue json() const
    {
        // Wrapping stdout in brackets lets one parse path return whatever top-level JSON value a
        // command prints, object or array, as element 0. Unparsable output gives an empty array,
        // so at(0) is an undefined value and the test's comparisons fail. A trailing newline is
        // harmless inside the brackets.
        const QByteArray wrapped = "[" + out + "]";
        return QJsonDocument::fromJson(wrapped).array().at(0);
    }
};

} // namespace

// End-to-end tests of hestal-cli run as a separate process. Every test function gets a fresh
// database and the same seeded herd from init().
class TestEngineCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void calendarWithoutFarm_data();
    void calendarWithoutFarm();
    void calendarOfAFarm();
    void calendarColours();
    void calendarRejectsBadDates();
    void icsFile();
    void alertsRunsTheGenerator();
    void heatScore_data();
    void heatScore();
    void heatScoreArguments();

private:
    // Runs hestal-cli against this test's temporary data folder. --data-dir is always placed
    // before the caller's arguments.
    Run cli(const QStringList &args)
    {
        QProcess p;
        // No session bus: the alerts command must not pop notifications on the tester's desktop.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        p.setProcessEnvironment(env);
        p.start(test::binPath(QStringLiteral("hestal-cli")),
                QStringList{QStringLiteral("--data-dir"), m_db->paths().dataDir} + args);
        // After 30 seconds the default Run (exit code -1) is returned, so the comparisons that
        // follow fail instead of hanging.
        if (!p.waitForFinished(30000))
            return {};
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }

    // Recreated by init() before each test function. m_farm, m_ins and m_cycle hold the ids the
    // fixture returns and form the prefixes of the expected event ids.
    std::unique_ptr<test::TempDatabase> m_db;
    QString m_farm, m_ins, m_cycle;
};

// Qt Test calls this before every test function. The farm name contains a semicolon, which icsFile
// expects to see escaped as "\;". The cycle is dated 50 days before today, so its dates move with
// the clock while the insemination stays fixed.
void TestEngineCli::init()
{
    m_db = std::make_unique<test::TempDatabase>();
    test::FarmFixture f(m_db->db(), SystemClock::instance());
    m_farm = f.farm(QStringLiteral("Ferme; du Nord"));
    const QString cow = f.animal(m_farm, QStringLiteral("Bella"));
    m_ins = f.insemination(cow, QStringLiteral("2025-01-10"), QString(QStringLiteral("réussie")));
    m_cycle = f.cycle(cow, QDate::currentDate().addDays(-50).toString(Qt::ISODate));
}

// A missing farm is what gets reported, before anything about the dates.
void TestEngineCli::calendarWithoutFarm_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    const QString calendar = QStringLiteral("calendar");
    // Without --ics, a missing farm is a normal JSON answer: exit 0 and empty stderr, even when
    // --start cannot be read. With --ics it becomes a usage error: exit 64 and the message on
    // stderr.
    QTest::newRow("no options") << QStringList{calendar} << 0 << QByteArray();
    QTest::newRow("unreadable start")
        << QStringList{calendar, QStringLiteral("--start"), QStringLiteral("garbage")} << 0 << QByteArray();
    QTest::newRow("to a file, unreadable end")
        << QStringList{calendar, QStringLiteral("--end"), QStringLiteral("garbage"), QStringLiteral("--ics"),
                       QStringLiteral("never-written.ics")}
        << 64 << QByteArray("elevageId is required\n");
}

void TestEngineCli::calendarWithoutFarm()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    const Run r = cli(args);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.err, err);
    // Only exit-0 rows print a JSON body. Rows ending in 64 have already been checked through
    // stderr.
    if (exitCode == 0)
        QCOMPARE(r.json().toObject(),
                 (QJsonObject{{QStringLiteral("success"), false},
                              {QStringLiteral("message"), QStringLiteral("elevageId is required")}}));
}

void TestEngineCli::calendarOfAFarm()
{
    const Run all = cli({QStringLiteral("calendar"), QStringLiteral("--farm"), m_farm});
    QCOMPARE(all.exitCode, 0);
    QVERIFY(all.json().toObject().value(QStringLiteral("success")).toBool());
    QStringList ids;
    for (const QJsonValue &e : all.json().toObject().value(QStringLiteral("events")).toArray())
        ids << e.toObject().value(QStringLiteral("id")).toString();
    // Event ids are the kind followed by the source record id. Without a range, both the
    // insemination and its predicted calving are listed.
    QVERIFY(ids.contains(QStringLiteral("ins-") + m_ins));
    QVERIFY(ids.contains(QStringLiteral("pred-calving-") + m_ins));

    // A range after the insemination drops its own event but keeps its predictions.
    const Run later =
        cli({QStringLiteral("calendar"), QStringLiteral("--farm"), m_farm, QStringLiteral("--start"),
             QStringLiteral("2025-02-01T00:00:00Z"), QStringLiteral("--end"), QStringLiteral("2026-01-01")});
    // --start uses a full UTC timestamp and --end a bare date, so this also checks that both forms
    // are accepted.
    QCOMPARE(later.exitCode, 0);
    QStringList laterIds;
    for (const QJsonValue &e : later.json().toObject().value(QStringLiteral("events")).toArray())
        laterIds << e.toObject().value(QStringLiteral("id")).toString();
    QVERIFY(!laterIds.contains(QStringLiteral("ins-") + m_ins));
    QVERIFY(laterIds.contains(QStringLiteral("pred-dry-") + m_ins));
}

// Every kind of event keeps the colour scripts have always read.
void TestEngineCli::calendarColours()
{
    // Adds a second cow with a pending insemination and an alert notification. This makes every
    // event kind appear at least once.
    test::FarmFixture f(m_db->db(), SystemClock::instance());
    const QString cow = f.animal(m_farm, QStringLiteral("Lune"));
    const QString pending = f.insemination(cow, QStringLiteral("2025-01-10"), QStringLiteral("en_attente"));
    f.notification(QStringLiteral("n1"), cow, QStringLiteral("2025-01-12T08:00:00.000Z"));

    const Run r = cli(QStringList{QStringLiteral("calendar"), QStringLiteral("--farm"), m_farm});
    QCOMPARE(r.exitCode, 0);
    QStringList got;
    for (const QJsonValue &e : r.json().toObject().value(QLatin1String("events")).toArray())
        got << e.toObject().value(QLatin1String("id")).toString() + QLatin1Char('=') +
                   e.toObject().value(QLatin1String("color")).toString();
    // Both lists are sorted, so event order does not matter. Because the comparison is exact, any
    // extra or missing event also fails. A successful insemination yields dry and calving
    // predictions, a pending one yields heat and check predictions, and the cycle yields a calving
    // and a next heat.
    got.sort();
    QStringList expected{QStringLiteral("ins-%1=#3b82f6").arg(m_ins),
                         QStringLiteral("pred-dry-%1=#6b7280").arg(m_ins),
                         QStringLiteral("pred-calving-%1=#22c55e").arg(m_ins),
                         QStringLiteral("ins-%1=#3b82f6").arg(pending),
                         QStringLiteral("pred-heat-%1=#ec4899").arg(pending),
                         QStringLiteral("pred-check-%1=#f97316").arg(pending),
                         QStringLiteral("calving-%1=#166534").arg(m_cycle),
                         QStringLiteral("pred-heat-cyc-%1=#ec4899").arg(m_cycle),
                         QStringLiteral("alert-n1=#ef4444")};
    expected.sort();
    QCOMPARE(got, expected);
}

void TestEngineCli::calendarRejectsBadDates()
{
    const Run r = cli({QStringLiteral("calendar"), QStringLiteral("--farm"), m_farm,
                       QStringLiteral("--start"), QStringLiteral("demain")});
    // Once a farm is given, an unreadable date is a usage error (64) and the message quotes the
    // bad value.
    QCOMPARE(r.exitCode, 64);
    QVERIFY(r.err.contains("Invalid date: demain"));
}

void TestEngineCli::icsFile()
{
    // The calendar file is written in the same temporary folder as the database.
    const QString path = QFileInfo(m_db->path()).absolutePath() + QStringLiteral("/ferme.ics");
    const Run r =
        cli({QStringLiteral("calendar"), QStringLiteral("--farm"), m_farm, QStringLiteral("--ics"), path});
    QCOMPARE(r.exitCode, 0);
    // With --ics, the JSON reports the written path, and "events" becomes a count rather than an
    // array. That count must equal the number of VEVENT blocks in the file.
    QCOMPARE(r.json().toObject().value(QStringLiteral("file")).toString(), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString ics = QString::fromUtf8(file.readAll());
    // Lines end in CRLF, and the semicolon in the farm name is escaped as "\;" in the calendar
    // name.
    QVERIFY(ics.startsWith(QStringLiteral("BEGIN:VCALENDAR\r\n")));
    QCOMPARE(ics.count(QStringLiteral("BEGIN:VEVENT")),
             r.json().toObject().value(QStringLiteral("events")).toInt());
    QVERIFY(ics.contains(QStringLiteral("X-WR-CALNAME:Hestal — Ferme\\; du Nord\r\n")));
    QVERIFY(ics.contains(QStringLiteral("UID:ins-") + m_ins + QStringLiteral("@hestal.mevra\r\n")));
    QVERIFY(ics.contains(QStringLiteral("SUMMARY:Vêlage Prévu: Bella\r\n")));

    // --ics without --farm exits 64, matching the last row of calendarWithoutFarm_data.
    QCOMPARE(cli({QStringLiteral("calendar"), QStringLiteral("--ics"), path}).exitCode, 64);
}

void TestEngineCli::alertsRunsTheGenerator()
{
    // alerts prints a JSON array of the alert rows, each with a title.
    const Run r = cli({QStringLiteral("alerts")});
    QCOMPARE(r.exitCode, 0);
    QStringList titles;
    for (const QJsonValue &row : r.json().toArray())
        titles << row.toObject().value(QStringLiteral("title")).toString();
    titles.sort();
    // The exact sorted list means only these two Bella alerts exist for the seeded herd.
    QCOMPARE(titles, (QStringList{QStringLiteral("Bella — Fenêtre d'IA ouverte"),
                                  QStringLiteral("Bella — Vérification de gestation")}));
    // A second run leaves the same rows.
    QCOMPARE(cli({QStringLiteral("alerts")}).json().toArray().size(), 2);
}

// heat-score takes seven positional feature values. heatScoreArguments shows that the fourth is
// delta_t. An optional --threshold decides is_alert.
void TestEngineCli::heatScore_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<double>("score");
    QTest::addColumn<bool>("alert");
    QTest::addColumn<QString>("confidence");
    QTest::newRow("typical heat") << QStringList{QStringLiteral("2.5"), QStringLiteral("2.2"),
                                                 QStringLiteral("1.8"), QStringLiteral("2"),
                                                 QStringLiteral("2"),   QStringLiteral("1.5"),
                                                 QStringLiteral("1.8")}
                                  << 0.703 << true << "HIGH";
    // Same features with a 0.75 threshold: 0.703 is below it, so is_alert turns false. Confidence
    // stays HIGH, so it does not depend on the threshold.
    QTest::newRow("stricter threshold")
        << QStringList{QStringLiteral("2.5"), QStringLiteral("2.2"),         QStringLiteral("1.8"),
                       QStringLiteral("2"),   QStringLiteral("2"),           QStringLiteral("1.5"),
                       QStringLiteral("1.8"), QStringLiteral("--threshold"), QStringLiteral("0.75")}
        << 0.703 << false << "HIGH";
    // High fourth and sixth values with the rest near zero score only 0.247: no alert, LOW
    // confidence.
    QTest::newRow("fever only") << QStringList{QStringLiteral("0.3"), QStringLiteral("0.1"),
                                               QStringLiteral("0.2"), QStringLiteral("3"),
                                               QStringLiteral("0.2"), QStringLiteral("2.5"),
                                               QStringLiteral("0.3")}
                                << 0.247 << false << "LOW";
}

void TestEngineCli::heatScore()
{
    QFETCH(QStringList, args);
    QFETCH(double, score);
    QFETCH(bool, alert);
    QFETCH(QString, confidence);
    const Run r = cli(QStringList{QStringLiteral("heat-score")} + args);
    QCOMPARE(r.exitCode, 0);
    const QJsonObject o = r.json().toObject();
    // The score is rounded to three decimals before comparing. For example, 0.70312 becomes
    // 703.12, then 703, then 0.703.
    QCOMPARE(std::round(o.value(QStringLiteral("heat_score")).toDouble() * 1000) / 1000, score);
    QCOMPARE(o.value(QStringLiteral("is_alert")).toBool(), alert);
    QCOMPARE(o.value(QStringLiteral("confidence")).toString(), confidence);
    // One feature member per positional argument.
    QCOMPARE(o.value(QStringLiteral("features")).toObject().size(), 7);
}

void TestEngineCli::heatScoreArguments()
{
    // Fewer than seven values is a usage error.
    QCOMPARE(cli({QStringLiteral("heat-score"), QStringLiteral("1"), QStringLiteral("2")}).exitCode, 64);
    const Run bad =
        cli({QStringLiteral("heat-score"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
             QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")});
    QCOMPARE(bad.exitCode, 64);
    // A value that is not a number is refused, and the message names the argument.
    QVERIFY(bad.err.contains("delta_t"));
}

// QTEST_GUILESS_MAIN builds main() around a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestEngineCli)
#include "tst_engine_cli.moc"
