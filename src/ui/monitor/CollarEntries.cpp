/*
 * Keeps the collar entries in a map keyed by collar number, plus a list of keys in the order each
 * collar first appeared, and every listing follows that order. Only the attach calls (add,
 * addPolled, remove) and the host events (onFrame, onError, onConnecting) write to the entries.
 * Each change is announced through added, changed or removed. The breach flag is worked out again
 * by testBoundary whenever a frame arrives or the boundary is replaced, and breached and
 * breachesChanged are raised when the flag flips.
 */
#include "ui/monitor/CollarEntries.h"

#include "ui/monitor/Geofence.h"

#include <QJsonObject>

namespace hestal::ui::monitor {

CollarEntries::CollarEntries(QObject *parent) : QObject(parent) {}

// Gives nullptr for an unknown key; otherwise a pointer to the entry stored in m_entries, not a
// copy.
const CollarEntry *CollarEntries::find(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    return it == m_entries.cend() ? nullptr : &it.value();
}

QStringList CollarEntries::keysOn(const QString &port) const
{
    QStringList keys;
    // Walking m_order rather than the map keeps the result in add order, because a QMap iterates
    // sorted by key.
    for (const QString &key : m_order)
        if (m_entries.value(key).comPort == port)
            keys << key;
    return keys;
}

QStringList CollarEntries::ports() const
{
    QStringList ports;
    for (const QString &key : m_order) {
        // Example: entries on COM3, COM4 and COM3, in that order, give [COM3, COM4].
        const QString &port = m_entries[key].comPort;
        if (!ports.contains(port))
            ports << port;
    }
    return ports;
}

int CollarEntries::breachCount() const
{
    int n = 0;
    for (const CollarEntry &e : m_entries)
        n += e.breach ? 1 : 0;
    return n;
}

void CollarEntries::add(CollarEntry entry)
{
    // The entry is keyed by its hardwareId. Whether that key is already present decides between
    // the added and changed signals.
    const QString key = entry.hardwareId;
    const bool known = m_entries.contains(key);
    // The old flag is read before the insert overwrites it. The replacement's own flag takes its
    // place, so the breach count may drop.
    const bool wasBreach = known && m_entries[key].breach;
    m_entries.insert(key, std::move(entry));
    if (!known) {
        m_order << key;
        Q_EMIT added(key);
    } else {
        Q_EMIT changed(key);
    }
    if (wasBreach)
        Q_EMIT breachesChanged();
}

void CollarEntries::addPolled(const QString &port, const QString &key)
{
    // An existing entry, whether the user attached it or a frame created it, is left untouched, so
    // its cow number and name survive.
    if (m_entries.contains(key))
        return;
    CollarEntry entry;
    entry.hardwareId = key;
    entry.comPort = port;
    add(std::move(entry));
}

void CollarEntries::remove(const QString &key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // The flag is read before the erase, because the iterator is no longer usable afterwards.
    const bool wasBreach = it->breach;
    m_entries.erase(it);
    // Removing the key from m_order as well keeps the order list and the map holding the same
    // keys.
    m_order.removeAll(key);
    Q_EMIT removed(key);
    if (wasBreach)
        Q_EMIT breachesChanged();
}

void CollarEntries::onFrame(const QJsonObject &payload)
{
    const std::optional<SensorFrame> frame = SensorFrame::fromJson(payload);
    // A payload that does not parse, or that has no animal_number, is dropped without a signal,
    // because the animal number is the key.
    if (!frame || frame->animal_number.isEmpty())
        return;
    const QString key = frame->animal_number;
    const bool known = m_entries.contains(key);
    // For a new collar, operator[] default-constructs the entry, so a frame from an unknown collar
    // creates an entry with an empty animalNumber.
    CollarEntry &entry = m_entries[key];
    if (!known) {
        entry.hardwareId = key;
        m_order << key;
    }
    entry.comPort = frame->com_port;
    entry.latest = *frame;
    entry.status = CollarEntry::Status::Polling;
    entry.error.clear();
    // The history holds at most kHistory frames, oldest first. The 21st frame pushes out the
    // oldest one.
    entry.history << *frame;
    while (entry.history.size() > CollarEntry::kHistory)
        entry.history.removeFirst();
    // Comparing the flag before and after the test makes breached fire only on the move from
    // inside to outside, not on every frame while the collar stays out.
    const bool wasBreach = entry.breach;
    testBoundary(entry);
    if (known)
        Q_EMIT changed(key);
    else
        Q_EMIT added(key);
    if (entry.breach != wasBreach) {
        if (entry.breach)
            Q_EMIT breached(key);
        Q_EMIT breachesChanged();
    }
}

void CollarEntries::onError(const QJsonObject &payload)
{
    const QString port = payload.value(QLatin1String("com_port")).toString();
    const QString message = payload.value(QLatin1String("message")).toString();
    // Errors and connecting events come per port, so every entry on that port takes the same
    // state. A port with no entries changes nothing.
    for (const QString &key : keysOn(port)) {
        CollarEntry &entry = m_entries[key];
        entry.status = CollarEntry::Status::Error;
        entry.error = message;
        Q_EMIT changed(key);
    }
}

void CollarEntries::onConnecting(const QJsonObject &payload)
{
    const QString port = payload.value(QLatin1String("com_port")).toString();
    for (const QString &key : keysOn(port)) {
        CollarEntry &entry = m_entries[key];
        entry.status = CollarEntry::Status::Connecting;
        // Clearing the error keeps an earlier failure message from lingering while the port
        // reconnects.
        entry.error.clear();
        Q_EMIT changed(key);
    }
}

void CollarEntries::setBoundary(const QVector<map::GeoPoint> &boundary)
{
    m_boundary = boundary;
    bool any = false;
    // Every entry is tested again, but changed goes out only for entries whose flag flipped.
    // breachesChanged is raised once, at the end, if any flipped.
    for (const QString &key : m_order) {
        CollarEntry &entry = m_entries[key];
        const bool was = entry.breach;
        testBoundary(entry);
        if (entry.breach != was) {
            any = true;
            Q_EMIT changed(key);
            if (entry.breach)
                Q_EMIT breached(key);
        }
    }
    if (any)
        Q_EMIT breachesChanged();
}

void CollarEntries::testBoundary(CollarEntry &entry)
{
    // Only a reading with a position can be placed; without one the collar keeps its state.
    if (!entry.latest || !hasPosition(*entry.latest))
        return;
    entry.breach = !isInside(m_boundary, entry.latest->latitude, entry.latest->longitude);
}

} // namespace hestal::ui::monitor
