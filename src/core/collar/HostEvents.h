#pragma once
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace hestal {

// Names of the collar events.
namespace events {
inline constexpr char kLog[] = "sensor:log";
inline constexpr char kConnecting[] = "sensor:connecting";
inline constexpr char kRaw[] = "sensor:raw";
inline constexpr char kFrame[] = "sensor:frame";
inline constexpr char kError[] = "sensor:error";
} // namespace events

// Events from the host's background work to the window. emitEvent() may be called from any
// thread; a receiver living in the GUI thread gets the signal queued (the default connection
// type does that), so handlers run on its own thread.
class HostEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void emitEvent(const QString &name, const QJsonObject &payload) { Q_EMIT emitted(name, payload); }

Q_SIGNALS:
    void emitted(const QString &name, const QJsonObject &payload);
};

} // namespace hestal
