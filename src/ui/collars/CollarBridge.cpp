#include "ui/collars/CollarBridge.h"

#include <QCoreApplication>
#include <QPointer>

namespace hestal::ui {

CollarBridge::CollarBridge(const AppPaths &paths, QObject *parent)
    : CollarBridge(paths, SystemClock::instance(), PollerTimings{}, parent)
{
}

CollarBridge::CollarBridge(const AppPaths &paths, const Clock &clock, PollerTimings timings, QObject *parent)
    : QObject(parent), m_commands(paths, m_events, clock, timings)
{
    m_commands.registerIn(m_registry);
    // Queued: the sessions emit on their own threads, the receivers live on this one.
    connect(&m_events, &HostEvents::emitted, this, &CollarBridge::relay, Qt::QueuedConnection);
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &CollarBridge::shutdown);
}

CollarBridge::~CollarBridge()
{
    shutdown();
}

void CollarBridge::call(const QString &name, const QJsonObject &args, QObject *context, Reply reply)
{
    QPointer<QObject> receiver(context ? context : this);
    // The answer comes back on the bridge's thread (the GUI thread), where the receiver would
    // be destroyed; the bridge waits for every command of its pool before it goes away.
    const auto answer = [receiver, reply](const CommandResult &result) {
        if (receiver && reply)
            reply(result);
    };
    if (m_closed) {
        QMetaObject::invokeMethod(
            this,
            [answer] {
                answer({false, {}, QStringLiteral("Collar polling has shut down")});
            },
            Qt::QueuedConnection);
        return;
    }
    m_registry.invokeAsync(name, args, m_pool).then(this, answer);
}

void CollarBridge::shutdown()
{
    if (m_closed.exchange(true))
        return;
    // The sessions first: a manual command waiting on one is released by its stop.
    m_commands.pollers().shutdown();
    m_pool.waitForDone();
}

void CollarBridge::relay(const QString &name, const QJsonObject &payload)
{
    Q_EMIT sensorEvent(name, payload);
    if (name == QLatin1String(events::kFrame))
        Q_EMIT sensorFrame(payload);
    else if (name == QLatin1String(events::kLog))
        Q_EMIT sensorLog(payload);
    else if (name == QLatin1String(events::kRaw))
        Q_EMIT sensorRaw(payload);
    else if (name == QLatin1String(events::kError))
        Q_EMIT sensorError(payload);
    else if (name == QLatin1String(events::kConnecting))
        Q_EMIT sensorConnecting(payload);
}

} // namespace hestal::ui
