/*
 * Drives the host's polling through CollarBridge commands. Each add or remove first fetches the
 * host's per-port collar lists (polled), merges them with the screen's entries on that port, and
 * then restarts or stops that port. CollarEntries is updated only in the reply callback, so the
 * entries change after the host has answered. A null bridge cuts each path short.
 */
#include "ui/monitor/CollarSessions.h"

#include "ui/collars/CollarBridge.h"
#include "ui/monitor/CollarEntries.h"

#include <QJsonArray>

namespace hestal::ui::monitor {

CollarSessions::CollarSessions(CollarBridge *bridge, CollarEntries &entries, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_entries(entries)
{
}

void CollarSessions::polled(std::function<void(const QJsonObject &)> then)
{
    // Without a bridge, `then` gets an empty object, so callers act as if the host polls nothing.
    if (!m_bridge) {
        then({});
        return;
    }
    // A failed command also yields an empty object; callers cannot tell a failure from a port with
    // no collars.
    m_bridge->call(QStringLiteral("list_polled_collars"), {}, this,
                   [then](const CommandResult &r) { then(r.ok ? r.value.toObject() : QJsonObject{}); });
}

QStringList CollarSessions::merged(const QJsonObject &byPort, const QString &port) const
{
    QStringList numbers;
    // Example: the host lists ["A","B"] and the screen has ["B","C"]; the result is ["A","B","C"].
    for (const QJsonValue v : byPort.value(port).toArray())
        if (!numbers.contains(v.toString()))
            numbers << v.toString();
    for (const QString &key : m_entries.keysOn(port))
        if (!numbers.contains(key))
            numbers << key;
    return numbers;
}

void CollarSessions::loadPolled(std::function<void()> done)
{
    polled([this, done](const QJsonObject &byPort) {
        // byPort maps each port name to an array of collar numbers. addPolled skips keys that
        // already exist, so a second run adds nothing.
        for (auto it = byPort.begin(); it != byPort.end(); ++it)
            for (const QJsonValue v : it.value().toArray())
                m_entries.addPolled(it.key(), v.toString());
        if (done)
            done();
    });
}

void CollarSessions::add(const CollarEntry &entry, const QJsonObject &serial,
                         std::function<void(const QString &)> done)
{
    if (!m_bridge) {
        // `done` still runs, with the failure text, so the caller can reset its form.
        done(QStringLiteral("Collar polling is not available"));
        return;
    }
    polled([this, entry, serial, done](const QJsonObject &byPort) {
        QStringList numbers = merged(byPort, entry.comPort);
        // The new collar goes last, unless the host or the screen already lists it.
        if (!numbers.contains(entry.hardwareId))
            numbers << entry.hardwareId;
        QJsonObject args = serial;
        args.insert(QStringLiteral("comPort"), entry.comPort);
        args.insert(QStringLiteral("animalNumbers"), QJsonArray::fromStringList(numbers));
        // The new entry's interval applies to the whole restarted port, including the collars
        // already on it.
        args.insert(QStringLiteral("pollIntervalSecs"), qint64(entry.pollIntervalSecs));
        m_bridge->call(QStringLiteral("start_collar_polling"), args, this,
                       [this, entry, numbers, done](const CommandResult &r) {
                           if (!r.ok) {
                               done(r.error);
                               return;
                           }
                           // The host now polls them all: show every one.
                           for (const QString &n : numbers)
                               if (n != entry.hardwareId)
                                   m_entries.addPolled(entry.comPort, n);
                           // The attached entry goes in last, through add. It replaces any polled
                           // entry with the same key, and then changed is emitted instead of
                           // added.
                           m_entries.add(entry);
                           done({});
                       });
    });
}

void CollarSessions::remove(const QString &key, const QJsonObject &serial, std::function<void()> done)
{
    const CollarEntry *found = m_entries.find(key);
    if (!found)
        return;
    // The copy lets the lambdas capture the entry by value instead of a pointer into the map,
    // which the later calls and signals can change.
    const CollarEntry entry = *found;
    const auto finish = [this, key, done](const CommandResult &) {
        // A failure to restart or stop is not shown: the entry goes either way.
        m_entries.remove(key);
        if (done)
            done();
    };
    if (!m_bridge) {
        finish({});
        return;
    }
    polled([this, entry, serial, finish](const QJsonObject &byPort) {
        QStringList others = merged(byPort, entry.comPort);
        others.removeAll(entry.hardwareId);
        // When no other collar is left on the port, polling on the port is stopped instead of
        // restarted with an empty list.
        if (others.isEmpty()) {
            m_bridge->call(QStringLiteral("stop_collar_polling"),
                           {{QStringLiteral("comPort"), entry.comPort}}, this, finish);
            return;
        }
        QJsonObject args = serial;
        args.insert(QStringLiteral("comPort"), entry.comPort);
        args.insert(QStringLiteral("animalNumbers"), QJsonArray::fromStringList(others));
        args.insert(QStringLiteral("pollIntervalSecs"), qint64(entry.pollIntervalSecs));
        // Both the stop and the restart end in `finish`, which ignores the result.
        m_bridge->call(QStringLiteral("start_collar_polling"), args, this, finish);
    });
}

} // namespace hestal::ui::monitor
