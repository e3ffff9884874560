/*
 * Runs heat detection rounds through m_async, on a steady timer and shortly after collar frames
 * arrive. Each round opens its own database from m_path inside the job given to m_async. m_running
 * allows one round at a time; a request during a round sets m_again, and a single extra round
 * follows when it ends, so a burst of requests collapses into one.
 */
#include "ui/collars/HeatLiveRunner.h"

#include "core/db/Database.h"
#include "ui/collars/CollarBridge.h"

#include <QLoggingCategory>

namespace hestal::ui {

namespace {
Q_LOGGING_CATEGORY(lcHeat, "hestal.heat")
}

HeatLiveRunner::HeatLiveRunner(QString databasePath, const Clock &clock, Timings timings, QObject *parent)
    : QObject(parent), m_path(std::move(databasePath)), m_clock(clock), m_timings(timings)
{
    // m_soon fires once, afterReadingsMs after the first frame of a burst.
    m_soon.setSingleShot(true);
    m_soon.setInterval(m_timings.afterReadingsMs);
    connect(&m_soon, &QTimer::timeout, this, &HeatLiveRunner::runRound);
    m_every.setInterval(m_timings.everyMs);
    connect(&m_every, &QTimer::timeout, this, &HeatLiveRunner::runRound);
}

void HeatLiveRunner::watch(CollarBridge &collars)
{
    connect(&collars, &CollarBridge::sensorFrame, this, [this] {
        // Started only if idle: later frames do not push the pending round back.
        if (!m_soon.isActive())
            m_soon.start();
    });
}

void HeatLiveRunner::start()
{
    m_every.start();
    runSoon();
}

void HeatLiveRunner::runSoon()
{
    // The delayed round is dropped because one is queued now, on the next event loop pass.
    m_soon.stop();
    QTimer::singleShot(0, this, &HeatLiveRunner::runRound);
}

void HeatLiveRunner::runRound()
{
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    const QString path = m_path;
    // The clock is captured by reference, so it must outlive every round in flight.
    const Clock &clock = m_clock;
    m_async.run(
        this,
        [path, &clock] {
            auto db = Database::open(path, localDatabaseOptions());
            return runHeatDetection(*db, clock, heatConfigOf(*db, clock));
        },
        [this](const Result<HeatLiveReport> &r) {
            // Cleared on both outcomes, so a failed round does not block later ones.
            m_running = false;
            if (r.ok()) {
                // The callback runs only when the round created or expired events.
                if ((r.value().eventsCreated || r.value().eventsExpired) && m_onEventsChanged)
                    m_onEventsChanged();
                Q_EMIT roundFinished(r.value());
            } else {
                // A busy or damaged database is tried again at the next round.
                qCWarning(lcHeat) << "heat detection round failed:" << r.error().message();
                Q_EMIT roundFailed(r.error().message());
            }
            // Requests made during the round are served by one follow-up round.
            if (m_again) {
                m_again = false;
                runSoon();
            }
        });
}

} // namespace hestal::ui
