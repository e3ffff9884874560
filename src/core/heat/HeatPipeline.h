#pragma once
// Live heat detection for one cow: her readings go in as they arrive; every step (15 minutes)
// the last window (2 hours) is measured, compared with her own hour-by-hour habits, put on the
// heat model's 0–3 scale and scored. A run of alert windows opens a heat episode; hours without
// an alert close it. Nothing is decided before a day of habits is known.
#include "core/heat/HeatBaseline.h"
#include "core/heat/HeatScoreModel.h"

#include <QJsonObject>
#include <QList>
#include <deque>

namespace hestal {

struct HeatPipelineConfig {
    double alertThreshold = HeatScoreModel::kDefaultAlertThreshold;
    double windowHours = 2.0;
    int stepMinutes = 15;
    double baselineDays = 7;
    double readyHours = 24;     // habits needed before a decision
    int minReadings = 6;        // readings a window needs to be judged
    int alertWindowsToOpen = 2; // consecutive alert windows that open an episode
    double episodeGapHours = 6; // alert-free time that ends an episode
    int utcOffsetMinutes = 60;  // the farm's local time, for the daily rhythm
};

// One judged window.
struct HeatWindow {
    qint64 end = 0; // seconds since the epoch, UTC
    HeatSignals signals;
    HeatFeatures features;
    HeatScoreResult score;
    bool ready = false; // false: too few readings or habits not known yet, no decision
};

// A heat episode: `onset` is the end of its first alert window; `end` is 0 while it lasts.
struct HeatEpisode {
    qint64 onset = 0;
    qint64 lastAlert = 0;
    qint64 end = 0;
    HeatWindow peak; // the window with the highest score
};

class HeatPipeline {
public:
    explicit HeatPipeline(HeatPipelineConfig config = {});

    struct Output {
        QList<HeatWindow> windows;
        QList<HeatEpisode> opened; // episodes that started
        QList<HeatEpisode> closed; // episodes that ended
    };

    // Adds one reading. Readings must come in time order: an older one than the last is ignored.
    void feed(const HeatReading &reading, Output &out);
    // Judges every window that ends at or before `now` (silence of the collar counts: an episode
    // ends even when no reading arrives).
    void advanceTo(qint64 now, Output &out);

    [[nodiscard]] bool baselineReady(qint64 at) const;
    [[nodiscard]] const HeatBaseline &baseline() const { return m_baseline; }
    [[nodiscard]] const HeatEpisode *openEpisode() const { return m_open ? &m_episode : nullptr; }
    [[nodiscard]] qint64 lastReadingTime() const { return m_lastTime; }

    // The state a later run resumes from (habits, open episode, recent readings).
    [[nodiscard]] QJsonObject saveState() const;
    [[nodiscard]] static HeatPipeline restore(const QJsonObject &state, HeatPipelineConfig config = {});

    // The 0–3 features of a window's signals against the habits of its hour.
    [[nodiscard]] HeatFeatures normalise(const HeatSignals &s, int hour) const;
    [[nodiscard]] int localHour(qint64 time) const;

private:
    void judge(qint64 end, Output &out);
    qint64 stepSeconds() const { return qint64(m_config.stepMinutes) * 60; }
    qint64 windowSeconds() const { return qint64(m_config.windowHours * 3600); }

    HeatPipelineConfig m_config;
    HeatBaseline m_baseline;
    std::deque<HeatReading> m_recent;
    qint64 m_firstTime = 0;
    qint64 m_lastTime = 0;
    qint64 m_nextEnd = 0; // end of the next window to judge
    int m_alertRun = 0;
    bool m_open = false;
    HeatEpisode m_episode;
};

} // namespace hestal
