#pragma once
// Runs live heat detection in the window: a round shortly after collar readings arrive (at most
// one a minute) and one every quarter of an hour (so a silent collar's heat still ends), each on a
// worker with its own connection to the database. After a round that created or ended heat
// events the alerts are brought up to date.
#include "core/host/HeatLive.h"
#include "ui/kit/Async.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace hestal::ui {

class CollarBridge;

class HeatLiveRunner : public QObject {
    Q_OBJECT
public:
    struct Timings {
        int afterReadingsMs = 60 * 1000;
        int everyMs = 15 * 60 * 1000;
    };
    HeatLiveRunner(QString databasePath, const Clock &clock, Timings timings, QObject *parent = nullptr);

    // Readings of these collars start a round.
    void watch(CollarBridge &collars);
    // Runs after a round that changed heat events (the alert generator).
    void setOnEventsChanged(std::function<void()> fn) { m_onEventsChanged = std::move(fn); }
    void start();
    // A round now (or as soon as the running one ends).
    void runSoon();

Q_SIGNALS:
    void roundFinished(const hestal::HeatLiveReport &report);
    void roundFailed(const QString &message);

private:
    void runRound();

    QString m_path;
    const Clock &m_clock;
    Timings m_timings;
    QTimer m_soon;
    QTimer m_every;
    bool m_running = false;
    bool m_again = false;
    std::function<void()> m_onEventsChanged;
    Async m_async;
};

} // namespace hestal::ui
