// A simulated herd written by the collar simulator, then scanned by hestal-cli heat-scan: the
// lines a script reads, and heats found where the simulator put them.
#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace hestal;

namespace {

// Outcome of one child process. exitCode stays -1 on timeout.
struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs one of the built executables. The 120-second limit covers simulating and scanning the whole
// herd.
Run start(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(test::binPath(program), args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

} // namespace

class TestHeatScan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once for the whole case. The collar simulator writes 4 cows over 24 days into the
    // temporary database, with a fixed seed so the heats land at the same times on every run. The
    // ground truth goes to truth.jsonl, and both later tests scan this same herd.
    void initTestCase()
    {
        m_dir = std::make_unique<test::TempDatabase>();
        m_truth = m_dir->paths().dataDir + QStringLiteral("/truth.jsonl");
        const Run sim =
            start(QStringLiteral("hestal-collar-sim"),
                  {QStringLiteral("--herd-db"), m_dir->path(), QStringLiteral("--herd-truth"), m_truth,
                   QStringLiteral("--cows"), QStringLiteral("4"), QStringLiteral("--days"),
                   QStringLiteral("24"), QStringLiteral("--seed"), QStringLiteral("5")});
        // On failure, QVERIFY2 shows the simulator's stderr.
        QVERIFY2(sim.exitCode == 0, sim.err.constData());
    }

    // Every line is one window, its members in the documented order, features on the 0–3 scale.
    void linesAndFindings()
    {
        const Run scan =
            start(QStringLiteral("hestal-cli"),
                  {QStringLiteral("--data-dir"), m_dir->paths().dataDir, QStringLiteral("heat-scan")});
        QVERIFY2(scan.exitCode == 0, scan.err.constData());
        // heat-scan prints one JSON object per line.
        const QList<QByteArray> lines = scan.out.trimmed().split('\n');
        // 4 × 23 × 96 = 8832. That is more than 23 days of 96 windows a day for each of the 4
        // cows.
        QVERIFY(lines.size() > 4 * 23 * 96);
        QSet<QString> alertCows;
        QMultiHash<QString, qint64> alerts;
        for (const QByteArray &line : lines) {
            // Member order is checked on the raw text, because a parsed QJsonObject keeps its keys
            // sorted and would hide the printed order.
            QVERIFY2(line.startsWith("{\"animal_number\":\"") && line.contains("\",\"window_end\":\"") &&
                         line.contains("Z\",\"features\":{\"activity_index\":") && line.contains("},\"hs\":"),
                     line.constData());
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const QJsonObject f = o.value(QLatin1String("features")).toObject();
            QCOMPARE(f.size(), 7);
            for (const QString &key : f.keys())
                QVERIFY(f.value(key).toDouble() >= 0 && f.value(key).toDouble() <= 3);
            // Alert windows are kept per animal number as epoch seconds of their window end.
            if (o.value(QLatin1String("is_alert")).toBool()) {
                const QString cow = o.value(QLatin1String("animal_number")).toString();
                alerts.insert(
                    cow, QDateTime::fromString(o.value(QLatin1String("window_end")).toString(), Qt::ISODate)
                             .toSecsSinceEpoch());
            }
        }
        // Each heat of the truth that began after the first two days has alert windows within six
        // hours of its onset.
        QFile truth(m_truth);
        QVERIFY(truth.open(QIODevice::ReadOnly));
        int judged = 0;
        // Only heats with onset between 2026-03-03 00:00 UTC and 20 days (1,728,000 s) later are
        // judged.
        const qint64 start = QDateTime(QDate(2026, 3, 3), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        for (const QByteArray &line : truth.readAll().trimmed().split('\n')) {
            const QJsonObject t = QJsonDocument::fromJson(line).object();
            if (t.value(QLatin1String("kind")).toString() != QLatin1String("heat"))
                continue;
            const qint64 onset =
                QDateTime::fromString(t.value(QLatin1String("onset")).toString(), Qt::ISODate)
                    .toSecsSinceEpoch();
            if (onset < start || onset > start + 20 * 86400)
                continue;
            ++judged;
            // The truth stores the cow as an integer, while the scan prints animal_number as a
            // string. The number is converted so the two match.
            const QString cow = QString::number(t.value(QLatin1String("cow")).toInt());
            bool found = false;
            for (const qint64 at : alerts.values(cow))
                found = found || (at >= onset - 2 * 3600 && at <= onset + 6 * 3600);
            QVERIFY2(found, line.constData());
        }
        // Guards against passing with no heat judged at all.
        QVERIFY(judged > 0);
    }

    void oneCollarSinceADay()
    {
        const Run scan = start(QStringLiteral("hestal-cli"),
                               {QStringLiteral("--data-dir"), m_dir->paths().dataDir,
                                QStringLiteral("heat-scan"), QStringLiteral("--animal"), QStringLiteral("3"),
                                QStringLiteral("--since"), QStringLiteral("2026-03-20")});
        QCOMPARE(scan.exitCode, 0);
        const QList<QByteArray> lines = scan.out.trimmed().split('\n');
        // At least 4 × 90 = 360 windows for one cow since that day.
        QVERIFY(lines.size() > 4 * 90);
        for (const QByteArray &line : lines) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            QCOMPARE(o.value(QLatin1String("animal_number")).toString(), QStringLiteral("3"));
            // ISO timestamps compare as strings in time order, so any "2026-03-20T…" sorts at or
            // after "2026-03-20".
            QVERIFY(o.value(QLatin1String("window_end")).toString() >= QLatin1String("2026-03-20"));
        }
    }

    void refusesABadDate()
    {
        const Run scan =
            start(QStringLiteral("hestal-cli"),
                  {QStringLiteral("--data-dir"), m_dir->paths().dataDir, QStringLiteral("heat-scan"),
                   QStringLiteral("--since"), QStringLiteral("20 mars")});
        // An unreadable --since is a usage error, and the message names the option.
        QCOMPARE(scan.exitCode, 64);
        QVERIFY(scan.err.contains("--since"));
    }

private:
    // Lives for the whole case, so both scans read the herd simulated in initTestCase.
    std::unique_ptr<test::TempDatabase> m_dir;
    QString m_truth;
};

QTEST_GUILESS_MAIN(TestHeatScan)
#include "tst_heat_scan.moc"
