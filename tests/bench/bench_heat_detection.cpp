// Heat detection measured on simulated herds: sensitivity, precision and delay from onset against
// the herd's known heats, and the pipeline's cost per reading. The seeds below were never used
// while the pipeline was designed (design used seeds 1 and 2).
#include "HerdMode.h"
#include "HerdModel.h"
#include "TestSupport.h"
#include "core/heat/HeatPipeline.h"
#include "core/heat/HeatScan.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hestal;

namespace {

struct Score {
    int heats = 0, found = 0, episodes = 0, falseAlarms = 0, feverAlarms = 0;
    std::vector<double> delaysHours;
    qint64 readings = 0;
    double pipelineMs = 0;
};

// An episode finds a heat when it opens between two hours before its onset and four hours after
// it ends. Heats that begin before the cow's first day of habits cannot be found and are left out.
void scoreHerd(const HerdModel &herd, const HeatPipelineConfig &config, Score &score)
{
    const HerdConfig &hc = herd.config();
    const qint64 end = hc.start + qint64(hc.days) * 86400;
    const qint64 judgeable = hc.start + qint64(config.readyHours * 3600) + 2 * 3600;
    for (int cow = 0; cow < hc.cows; ++cow) {
        const std::vector<HeatReading> readings = herd.readings(cow);
        HeatPipeline pipeline(config);
        HeatPipeline::Output out;
        QElapsedTimer t;
        t.start();
        for (const HeatReading &r : readings) {
            pipeline.feed(r, out);
            out.windows.clear(); // as the live run does: only episodes are kept
        }
        pipeline.advanceTo(end, out);
        score.pipelineMs += double(t.nsecsElapsed()) / 1e6;
        score.readings += qint64(readings.size());

        QList<HerdHeat> heats;
        for (const HerdHeat &h : herd.heats())
            if (h.cow == cow && h.onset >= judgeable && h.onset + h.seconds < end)
                heats.append(h);
        std::vector<bool> matched(size_t(heats.size()), false);
        score.heats += int(heats.size());
        for (const HeatEpisode &e : out.opened) {
            if (e.onset < judgeable)
                continue;
            ++score.episodes;
            bool hit = false;
            for (qsizetype i = 0; i < heats.size(); ++i) {
                const HerdHeat &h = heats[i];
                if (e.onset >= h.onset - 2 * 3600 && e.onset <= h.onset + h.seconds + 4 * 3600 &&
                    !matched[size_t(i)]) {
                    matched[size_t(i)] = true;
                    ++score.found;
                    score.delaysHours.push_back(double(e.onset - h.onset) / 3600.0);
                    hit = true;
                    break;
                }
            }
            if (!hit) {
                ++score.falseAlarms;
                for (const HerdFever &f : herd.fevers())
                    if (f.cow == cow && e.onset >= f.onset && e.onset <= f.onset + f.seconds)
                        ++score.feverAlarms;
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // `--seeds 1,2` runs other herds (those the pipeline was designed on, or new ones).
    std::vector<quint32> seeds{9001, 9002, 9003};
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--seeds")); at > 0 && at + 1 < args.size()) {
        seeds.clear();
        for (const QString &s : args[at + 1].split(QLatin1Char(',')))
            seeds.push_back(s.toUInt());
    }
    const qint64 start = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    HeatPipelineConfig config;
    Score score;
    QElapsedTimer total;
    total.start();
    for (const quint32 seed : seeds) {
        HerdConfig hc;
        hc.cows = 50;
        hc.days = 30;
        hc.start = start;
        hc.seed = seed;
        scoreHerd(HerdModel(hc), config, score);
    }
    std::sort(score.delaysHours.begin(), score.delaysHours.end());
    const double sensitivity = score.heats ? 100.0 * score.found / score.heats : 0;
    const double precision =
        score.episodes ? 100.0 * (score.episodes - score.falseAlarms) / score.episodes : 0;
    const double medianDelay =
        score.delaysHours.empty() ? -1 : score.delaysHours[score.delaysHours.size() / 2];
    QStringList seedNames;
    for (const quint32 seed : seeds)
        seedNames.append(QString::number(seed));
    std::printf("heat detection, %zu simulated months of 50 cows (seeds %s):\n", seeds.size(),
                qPrintable(seedNames.join(QLatin1Char(','))));
    std::printf("  sensitivity %.1f %% (%d of %d heats; target >= 90 %%)\n", sensitivity, score.found,
                score.heats);
    std::printf("  precision %.1f %% (%d false alarms of %d episodes, %d during a fever; target >= 85 %%)\n",
                precision, score.falseAlarms, score.episodes, score.feverAlarms);
    std::printf("  delay from onset: median %.1f h (target < 6 h)\n", medianDelay);
    std::printf("  pipeline cost: %.2f us per reading over %lld readings (target < 50 us); a month of 50 "
                "cows %.0f ms\n",
                1000.0 * score.pipelineMs / double(std::max<qint64>(1, score.readings)),
                static_cast<long long>(score.readings), score.pipelineMs / double(seeds.size()));

    // heat-scan's work over a stored month of 50 cows: every reading read back from sensor_data.
    test::TempDatabase stored;
    HerdConfig month;
    month.start = start;
    month.seed = 9004;
    if (runHerdMode(month, stored.path(), {}) != 0)
        return 1;
    qint64 windows = 0;
    QElapsedTimer scan;
    scan.start();
    const HeatScanTotals totals =
        scanStoredReadings(stored.db(), {}, [&windows](const QString &, const HeatWindow &) { ++windows; });
    std::printf(
        "  heat-scan of a stored month of 50 cows: %.0f ms (%lld readings, %lld windows, %d episodes)\n",
        double(scan.nsecsElapsed()) / 1e6, static_cast<long long>(totals.readings),
        static_cast<long long>(windows), totals.episodes);
    return 0;
}
