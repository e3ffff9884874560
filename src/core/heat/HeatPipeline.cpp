/*
 * Turns one cow's time-ordered readings into judged windows and heat episodes. feed records the
 * first time, aligns the first window end to the next step boundary and calls advanceTo, which
 * runs judge for every due window end before the new reading joins m_recent. judge measures the
 * window, scores it against the hour's HeatBaseline through normalise and HeatScoreModel, then
 * opens, extends or closes the episode. It also folds ordinary windows back into the baseline.
 * saveState and restore carry the baseline, recent readings, clocks, alert run and open episode
 * across runs.
 */
#include "core/heat/HeatPipeline.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <vector>

namespace hestal {

namespace {

// The smallest spreads a habit is given: below these, a difference is measurement noise.
constexpr double kActivityFloor = 0.05; // m/s²
constexpr double kStandingFloor = 0.05; // share
constexpr double kDistanceFloor = 20.0; // metres
constexpr double kEntropyFloor = 0.03;
// A signal twice its habit (activity, distance) or 15 points more standing is a clear sign.
constexpr double kRatioScale = 1.5;     // units per "times the habit" above 1
constexpr double kStandingScale = 0.15; // share per unit

// NaN and infinities become 0; everything else is clamped to the 0–3 scale.
double scale(double v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, 3.0) : 0.0;
}

// A sign counts only when it is large against both the habit's spread and its level.
double againstHabit(double z, double ratio)
{
    // With z=4 and a ratio of 1.8, the result is min(2, 1.2) = 1.2. A signal at twice its habit
    // gives 1.5 at most.
    return scale(std::min(z / 2.0, (ratio - 1.0) * kRatioScale));
}

QJsonArray readingToJson(const HeatReading &r)
{
    return {double(r.time), r.ax,  r.ay,  r.az,          r.gx,       r.gy,       r.gz,
            r.anx,          r.any, r.anz, r.temperature, r.latitude, r.longitude};
}

bool readingFromJson(const QJsonArray &a, HeatReading &r)
{
    if (a.size() != 13)
        return false;
    r.time = qint64(a[0].toDouble());
    double *fields[] = {&r.ax,  &r.ay,  &r.az,  &r.gx,          &r.gy,       &r.gz,
                        &r.anx, &r.any, &r.anz, &r.temperature, &r.latitude, &r.longitude};
    for (int i = 0; i < 12; ++i)
        *fields[i] = a[i + 1].toDouble();
    return r.time > 0;
}

QJsonArray featuresToJson(const HeatFeatures &f)
{
    return {f.activity, f.mounts, f.posture, f.deltaT, f.distance, f.gradient, f.entropy};
}

HeatFeatures featuresFromJson(const QJsonArray &a)
{
    HeatFeatures f;
    if (a.size() != 7)
        return f;
    f = {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(),
         a[4].toDouble(), a[5].toDouble(), a[6].toDouble()};
    return f;
}

} // namespace

HeatPipeline::HeatPipeline(HeatPipelineConfig config)
    : m_config(config), m_baseline(config.baselineDays * 60.0 / std::max(1, config.stepMinutes))
{
    m_config.stepMinutes = std::max(1, m_config.stepMinutes);
    // A window is never shorter than 15 minutes.
    m_config.windowHours = std::max(0.25, m_config.windowHours);
}

int HeatPipeline::localHour(qint64 time) const
{
    const qint64 local = time + qint64(m_config.utcOffsetMinutes) * 60;
    // The double modulo keeps times before the epoch in 0..86399. At offset 60, time 82800 (23:00
    // UTC) becomes local 86400, which is hour 0.
    return int(((local % 86400) + 86400) % 86400 / 3600);
}

bool HeatPipeline::baselineReady(qint64 at) const
{
    // m_firstTime 0 means no reading has been seen, so the baseline is never ready.
    return m_firstTime > 0 && double(at - m_firstTime) >= m_config.readyHours * 3600.0;
}

HeatFeatures HeatPipeline::normalise(const HeatSignals &s, int hour) const
{
    using S = HeatSignal;
    const HeatBaseline &b = m_baseline;
    HeatFeatures f;
    // The habit level is floored so the ratio stays bounded in hours where the cow barely moves.
    const double activityHabit = std::max(kActivityFloor, b.stat(hour, S::Activity).mean);
    f.activity =
        againstHabit(b.zScore(hour, S::Activity, s.activity, kActivityFloor), s.activity / activityHabit);
    // Each mount above the habit is worth 1.5: with a habit of 0.2, two mounts give 2.7.
    f.mounts = scale((s.mounts - b.stat(hour, S::Mounts).mean) * 1.5);
    const double moreStanding = s.standing - b.stat(hour, S::Standing).mean;
    // Posture takes the smaller of z/2 and the excess share over 0.15: 0.30 more standing than
    // usual gives at most 2.
    f.posture = scale(std::min(b.zScore(hour, S::Standing, s.standing, kStandingFloor) / 2.0,
                               moreStanding / kStandingScale));
    // deltaT and gradient keep their defaults when the window has no temperature or the hour has
    // no temperature habit.
    if (s.temperatureCount > 0 && b.stat(hour, S::Temperature).count > 0) {
        const double excess = s.temperature - b.stat(hour, S::Temperature).mean;
        f.deltaT = scale(excess / HeatScoreModel::kDegreesPerUnit);
        const double rise = s.temperatureSlope - b.stat(hour, S::Slope).mean;
        f.gradient = scale(rise / HeatScoreModel::kGradientPerUnit);
    }
    const double distanceHabit = std::max(kDistanceFloor, b.stat(hour, S::Distance).mean);
    f.distance =
        againstHabit(b.zScore(hour, S::Distance, s.distance, kDistanceFloor), s.distance / distanceHabit);
    f.entropy = scale(b.zScore(hour, S::Entropy, s.entropy, kEntropyFloor) / 2.0);
    return f;
}

void HeatPipeline::judge(qint64 end, Output &out)
{
    const qint64 start = end - windowSeconds();
    std::vector<HeatReading> window;
    const HeatReading *previous = nullptr;
    for (const HeatReading &r : m_recent) {
        // m_recent is in time order, so previous ends as the last reading before the window. It is
        // passed to measureWindow alongside the window's own readings.
        if (r.time < start)
            previous = &r;
        else if (r.time < end)
            window.push_back(r);
    }
    HeatWindow w;
    w.end = end;
    w.signals = measureWindow(window, previous);
    // The hour is that of the window's midpoint: a 2-hour window ending at 10:00 local belongs to
    // hour 9.
    const int hour = localHour(end - windowSeconds() / 2);
    const bool enough = w.signals.readings >= m_config.minReadings;
    // A decision needs minReadings, readyHours since the first reading, and at least two updates
    // of this hour.
    w.ready = enough && baselineReady(end) && m_baseline.samples(hour) >= 2;
    if (w.ready) {
        w.features = normalise(w.signals, hour);
        w.score = HeatScoreModel::compute(w.features, m_config.alertThreshold);
    }
    const bool alert = w.ready && w.score.isAlert;
    if (alert) {
        ++m_alertRun;
        if (m_open) {
            m_episode.lastAlert = end;
            if (w.score.heatScore > m_episode.peak.score.heatScore)
                m_episode.peak = w;
        } else if (m_alertRun >= m_config.alertWindowsToOpen) {
            m_open = true;
            // onset and lastAlert are both the end of the window that opens the episode, which is
            // the alertWindowsToOpen-th consecutive alert window.
            m_episode = HeatEpisode{end, end, 0, w};
            out.opened.append(m_episode);
        }
    } else {
        m_alertRun = 0;
    }
    // Checked on every judged window, including empty ones, so silence alone can close an episode.
    // Closing only clears m_open; m_episode keeps its values.
    if (m_open && double(end - m_episode.lastAlert) >= m_config.episodeGapHours * 3600.0) {
        m_open = false;
        m_episode.end = end;
        out.closed.append(m_episode);
    }
    // Habits learn from ordinary windows only: a heat must not become the cow's habit.
    if (enough && !alert && !m_open && m_alertRun == 0)
        m_baseline.update(hour, w.signals);
    out.windows.append(w);

    // Keep one reading before the next window.
    const qint64 nextStart = end + stepSeconds() - windowSeconds();
    while (m_recent.size() > 1 && m_recent[1].time < nextStart)
        m_recent.pop_front();
}

void HeatPipeline::advanceTo(qint64 now, Output &out)
{
    // No window exists before the first reading.
    if (m_nextEnd == 0)
        return;
    // After a long silence only the windows that can still matter are judged one by one: those
    // holding readings, and enough empty ones to close an open episode.
    const qint64 lastUseful =
        m_lastTime + windowSeconds() + qint64(m_config.episodeGapHours * 3600) + stepSeconds();
    while (m_nextEnd <= now) {
        // Past that point, with no open episode, the stepping stops. The alert run and recent
        // readings are dropped, and the next end jumps to the first step boundary after now.
        if (m_nextEnd > lastUseful && !m_open) {
            m_alertRun = 0;
            m_recent.clear();
            m_nextEnd = (now / stepSeconds() + 1) * stepSeconds();
            break;
        }
        judge(m_nextEnd, out);
        m_nextEnd += stepSeconds();
    }
}

void HeatPipeline::feed(const HeatReading &reading, Output &out)
{
    // Non-positive times, duplicates and out-of-order readings are dropped silently.
    if (reading.time <= 0 || (m_lastTime > 0 && reading.time <= m_lastTime))
        return;
    if (m_firstTime == 0) {
        m_firstTime = reading.time;
        m_nextEnd = (reading.time / stepSeconds() + 1) * stepSeconds();
    }
    // Windows are judged before the reading is added. Windows hold times strictly before their
    // end, so a reading at `now` belongs only to later windows.
    advanceTo(reading.time, out);
    m_recent.push_back(reading);
    m_lastTime = reading.time;
}

QJsonObject HeatPipeline::saveState() const
{
    QJsonArray recent;
    for (const HeatReading &r : m_recent)
        recent.append(readingToJson(r));
    // Times go into JSON as doubles, which hold whole seconds exactly.
    QJsonObject state{
        {QStringLiteral("baseline"), m_baseline.toJson()}, {QStringLiteral("recent"), recent},
        {QStringLiteral("first"), double(m_firstTime)},    {QStringLiteral("last"), double(m_lastTime)},
        {QStringLiteral("next"), double(m_nextEnd)},       {QStringLiteral("alertRun"), m_alertRun}};
    // Only an open episode is stored, and its peak only as its end and features.
    if (m_open)
        state.insert(QStringLiteral("episode"),
                     QJsonObject{{QStringLiteral("onset"), double(m_episode.onset)},
                                 {QStringLiteral("lastAlert"), double(m_episode.lastAlert)},
                                 {QStringLiteral("peakEnd"), double(m_episode.peak.end)},
                                 {QStringLiteral("peak"), featuresToJson(m_episode.peak.features)}});
    return state;
}

HeatPipeline HeatPipeline::restore(const QJsonObject &state, HeatPipelineConfig config)
{
    HeatPipeline p(config);
    p.m_baseline = HeatBaseline::fromJson(state.value(QLatin1String("baseline")).toObject(),
                                          config.baselineDays * 60.0 / std::max(1, config.stepMinutes));
    p.m_firstTime = qint64(state.value(QLatin1String("first")).toDouble());
    p.m_lastTime = qint64(state.value(QLatin1String("last")).toDouble());
    p.m_nextEnd = qint64(state.value(QLatin1String("next")).toDouble());
    p.m_alertRun = std::max(0, state.value(QLatin1String("alertRun")).toInt());
    for (const QJsonValue &v : state.value(QLatin1String("recent")).toArray()) {
        HeatReading r;
        // Malformed readings, and any not later than the one before, are dropped.
        if (readingFromJson(v.toArray(), r) && (p.m_recent.empty() || r.time > p.m_recent.back().time))
            p.m_recent.push_back(r);
    }
    // Inconsistent clocks discard the whole state in favour of a fresh pipeline.
    if (p.m_firstTime < 0 || p.m_lastTime < p.m_firstTime ||
        (p.m_nextEnd != 0 && p.m_nextEnd < p.m_firstTime))
        return HeatPipeline(config);
    const QJsonObject episode = state.value(QLatin1String("episode")).toObject();
    if (!episode.isEmpty()) {
        p.m_open = true;
        p.m_episode.onset = qint64(episode.value(QLatin1String("onset")).toDouble());
        p.m_episode.lastAlert = qint64(episode.value(QLatin1String("lastAlert")).toDouble());
        p.m_episode.peak.end = qint64(episode.value(QLatin1String("peakEnd")).toDouble());
        p.m_episode.peak.ready = true;
        p.m_episode.peak.features = featuresFromJson(episode.value(QLatin1String("peak")).toArray());
        // The peak's score is recomputed from its stored features with the current threshold. Its
        // signals are not restored.
        p.m_episode.peak.score = HeatScoreModel::compute(p.m_episode.peak.features, config.alertThreshold);
    }
    return p;
}

} // namespace hestal
