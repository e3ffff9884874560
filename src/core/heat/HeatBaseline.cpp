/*
 * Keeps, for each of 24 local hours, an exponentially weighted mean and variance of every heat
 * signal. update feeds it one window at a time, and stat, zScore and samples read it back. fold
 * does the arithmetic. The first value sets the mean. Once four values are seen, later ones are
 * clamped to three spreads, and each is blended in with a weight that starts at 1/(n+1) and
 * settles at m_alpha. toJson and fromJson carry the 24×7 table of [mean, variance, count] triples.
 */
#include "core/heat/HeatBaseline.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace hestal {

namespace {

double valueOf(const HeatSignals &s, HeatSignal signal)
{
    switch (signal) {
    case HeatSignal::Activity:
        return s.activity;
    case HeatSignal::Mounts:
        return s.mounts;
    case HeatSignal::Standing:
        return s.standing;
    case HeatSignal::Temperature:
        return s.temperature;
    case HeatSignal::Slope:
        return s.temperatureSlope;
    case HeatSignal::Distance:
        return s.distance;
    case HeatSignal::Entropy:
        return s.entropy;
    }
    return 0;
}

} // namespace

// alpha = 2/(N+1): N=28 gives about 0.069. N below 1 is raised to 1, giving alpha 1.
HeatBaseline::HeatBaseline(double samplesRemembered) : m_alpha(2.0 / (std::max(1.0, samplesRemembered) + 1.0))
{
}

void HeatBaseline::fold(Stat &s, double value)
{
    // Non-finite values are skipped and leave the count unchanged.
    if (!std::isfinite(value))
        return;
    if (s.count == 0) {
        s.mean = value;
        s.variance = 0;
        s.count = 1;
        return;
    }
    // Until the hour has seen a few windows its mean is plain, then it moves exponentially.
    const double alpha = std::max(m_alpha, 1.0 / double(s.count + 1));
    const double spread = std::sqrt(s.variance);
    if (s.count >= 4 && spread > 0)
        value = std::clamp(value, s.mean - 3 * spread, s.mean + 3 * spread);
    const double diff = value - s.mean;
    s.mean += alpha * diff;
    // Incremental weighted variance. From mean 10, variance 0 and a new value 12 at alpha 0.5:
    // mean 11, variance 0.5·(0 + 0.5·4) = 1.
    s.variance = (1 - alpha) * (s.variance + alpha * diff * diff);
    ++s.count;
}

void HeatBaseline::update(int hour, const HeatSignals &s)
{
    // Out-of-range hours fall into hour 0 or hour 23 rather than failing.
    auto &stats = m_hours[std::clamp(hour, 0, 23)];
    for (int i = 0; i < kHeatSignalCount; ++i) {
        const auto signal = HeatSignal(i);
        if (signal == HeatSignal::Temperature || signal == HeatSignal::Slope) {
            // Temperature and slope are folded only when the window had temperature readings, so a
            // window without them cannot drag the habit towards 0.
            if (s.temperatureCount == 0)
                continue;
        }
        fold(stats[i], valueOf(s, signal));
    }
}

const HeatBaseline::Stat &HeatBaseline::stat(int hour, HeatSignal signal) const
{
    return m_hours[std::clamp(hour, 0, 23)][int(signal)];
}

double HeatBaseline::zScore(int hour, HeatSignal signal, double value, double floor) const
{
    const Stat &s = stat(hour, signal);
    return (value - s.mean) / std::max(floor, std::sqrt(s.variance));
}

int HeatBaseline::samples(int hour) const
{
    // The Activity count stands for the hour. Temperature counts can lag it, because temperature
    // skips windows without readings.
    return m_hours[std::clamp(hour, 0, 23)][int(HeatSignal::Activity)].count;
}

QJsonObject HeatBaseline::toJson() const
{
    QJsonArray hours;
    for (const auto &stats : m_hours) {
        QJsonArray row;
        for (const Stat &s : stats)
            row.append(QJsonArray{s.mean, s.variance, s.count});
        hours.append(row);
    }
    return QJsonObject{{QStringLiteral("hours"), hours}};
}

HeatBaseline HeatBaseline::fromJson(const QJsonObject &json, double samplesRemembered)
{
    HeatBaseline b(samplesRemembered);
    const QJsonArray hours = json.value(QLatin1String("hours")).toArray();
    // A wrong number of hours returns the still-empty baseline.
    if (hours.size() != 24)
        return b;
    for (int h = 0; h < 24; ++h) {
        const QJsonArray row = hours[h].toArray();
        if (row.size() != kHeatSignalCount)
            return HeatBaseline(samplesRemembered);
        for (int i = 0; i < kHeatSignalCount; ++i) {
            const QJsonArray v = row[i].toArray();
            const Stat s{v[0].toDouble(), v[1].toDouble(), v[2].toInt()};
            // One bad triple rejects the whole table: a size other than three, a non-finite mean
            // or variance, a negative variance or a negative count.
            if (v.size() != 3 || !std::isfinite(s.mean) || !std::isfinite(s.variance) || s.variance < 0 ||
                s.count < 0)
                return HeatBaseline(samplesRemembered);
            b.m_hours[h][i] = s;
        }
    }
    return b;
}

} // namespace hestal
