#pragma once
#include "core/collar/ResponseText.h"
#include "core/collar/SerialSettings.h"
#include "core/collar/StopHandle.h"

#include <QSerialPort>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace hestal {

using std::chrono::milliseconds;

// Windows and pauses of one interrogation; tests shorten them.
struct ExchangeTimings {
    milliseconds promptWindow{3000};
    milliseconds pauseAfterNumber{2000};
    milliseconds perReadTimeout{3000};
};

// A port shared by a poller and its exchanges: one exchange at a time holds `lock`, and a
// reconnection swaps `serial` under it.
struct CollarPort {
    std::mutex lock;
    std::unique_ptr<QSerialPort> serial;
};

// Receives every write ("TX") and every collected answer ("RX") of an exchange.
using SerialLog = std::function<void(const QString &direction, const QString &data)>;

struct OpenedPort {
    std::unique_ptr<QSerialPort> port; // null on failure
    QString error;                     // "Cannot open {com_port} at {baud} baud: {error}"
};

// Opens `comPort` (a name the system lists, or a device path) with the session's settings and
// no flow control. The port belongs to the calling thread.
OpenedPort openCollarPort(const QString &comPort, const SerialSettings &settings);

// One interrogation: wake-up word, prompt window, animal number, pause, answer window, then the
// reading cut out of the answer (or the error text). An answer that outgrows 8192 bytes before
// its "end" is cut off there and reported as an error, never passed on as a reading.
// Holds the port's lock throughout.
// A stop on `stop` ends any wait inside at once; the result is then a failure that the
// caller drops.
TextResult exchangeWithCollar(CollarPort &port, const QString &comPort, const QString &animalNumber,
                              quint64 answerWindowSecs, const SerialLog &log, const StopHandle &stop,
                              const ExchangeTimings &timings = {});

// A manual command on a session's open port (holding its lock): writes `command` + CR LF and
// returns what arrives within `window`, or until `stop` fires. Runs on the thread that owns the
// port.
TextResult sendLineOnPort(CollarPort &port, const QString &comPort, const QString &command,
                          milliseconds window = milliseconds(3000),
                          milliseconds perReadTimeout = milliseconds(3000), const StopHandle *stop = nullptr);

// A manual command on a port of its own (115200 8N1): writes `command` + CR LF and returns what
// arrives within `window` or until `stop` fires (possibly nothing). Errors: "Cannot open
// {comPort}: …", "Write error: …", "Flush error: …".
TextResult sendLineToPort(const QString &comPort, const QString &command,
                          milliseconds window = milliseconds(3000),
                          milliseconds perReadTimeout = milliseconds(3000), const StopHandle *stop = nullptr);

} // namespace hestal
