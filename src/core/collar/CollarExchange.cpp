/*
 * Talks to a collar over a serial port with blocking reads and writes, since the worker threads
 * run no event loop. openCollarPort opens a port configured from SerialSettings.
 * exchangeWithCollar, under the CollarPort's lock, sends the wake word, waits for the prompt,
 * sends the animal number, pauses, and then reads the answer. That reading ends at the end word, a
 * size cap, the window's end or a stop, and the text goes to extractSensorData. sendLineOnPort and
 * sendLineToPort write one line and collect everything received within a window, either on a
 * session's open port under its lock or on a fresh port at 115200 baud, 8 data bits, no parity,
 * one stop bit.
 */
#include "core/collar/CollarExchange.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <limits>

namespace hestal {

namespace {

// Most bytes taken per read while waiting for the prompt.
constexpr qint64 kPromptChunk = 512;
// Most bytes taken per read for answers and line replies.
constexpr qint64 kAnswerChunk = 2048;
// An answer longer than this without its end word is dropped as incomplete.
constexpr qint64 kMaxAnswerBytes = 8192;
// Number of characters of a dropped answer quoted in the error message.
constexpr qsizetype kQuotedAnswer = 500;
// A blocking read cannot be woken from another thread, so while a stop handle may fire we
// wait in slices this long and look at the handle between them.
constexpr milliseconds kStopSlice{40};

// Stopped is kept apart from every other ending so callers can report "stopped" instead of looking
// at what was read.
enum class WindowEnd { Done, Stopped };

// Reads chunks until `window` has passed, a read fails for another reason than a time-out,
// a read brings nothing, or `onChunk` returns true.
template <typename OnChunk>
WindowEnd readWindow(QSerialPort &port, milliseconds window, qint64 chunkSize, milliseconds perRead,
                     const StopHandle *stop, OnChunk &&onChunk)
{
    // The timer covers the whole window, not each individual read.
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (stop && stop->isStopped())
            return WindowEnd::Stopped;
        // The remaining time is recomputed on each pass. For example, with a 3000 ms window, a 500
        // ms perRead and a stop handle, each wait is min(remaining, 500, 40) = 40 ms.
        const qint64 left = window.count() - clock.elapsed();
        if (left <= 0)
            return WindowEnd::Done;
        if (port.bytesAvailable() == 0) {
            qint64 wait = qMin<qint64>(left, perRead.count());
            if (stop)
                wait = qMin<qint64>(wait, kStopSlice.count());
            if (!port.waitForReadyRead(int(wait))) {
                // A time-out is normal here: the error is cleared and the loop goes back to
                // checking the stop and the window. Any other error ends the window as Done.
                if (port.error() == QSerialPort::TimeoutError) {
                    port.clearError();
                    continue;
                }
                return WindowEnd::Done;
            }
        }
        // Bytes already buffered are read without waiting, at most chunkSize at a time, and the
        // rest is taken on later passes.
        const QByteArray bytes = port.read(chunkSize);
        if (bytes.isEmpty())
            return WindowEnd::Done;
        if (onChunk(bytes))
            return WindowEnd::Done;
    }
}

// Pushes written bytes out of Qt's buffer; no event loop runs on the worker threads.
bool flushPort(QSerialPort &port, milliseconds timeout)
{
    // One wait may write only part of the buffer, so the loop waits until nothing is left. Each
    // wait may take up to timeout, and the first time-out or error returns false.
    while (port.bytesToWrite() > 0) {
        if (!port.waitForBytesWritten(int(timeout.count())))
            return false;
    }
    return true;
}

} // namespace

OpenedPort openCollarPort(const QString &comPort, const SerialSettings &settings)
{
    const QString failure = QStringLiteral("Cannot open %1 at %2 baud: ").arg(comPort).arg(settings.baud());
    // setBaudRate takes a qint32, so larger rates are refused before any port is created.
    if (settings.baud() > quint32(std::numeric_limits<qint32>::max()))
        return {nullptr, failure + QStringLiteral("unsupported baud rate")};
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(comPort);
    port->setBaudRate(qint32(settings.baud()));
    port->setDataBits(settings.qtDataBits());
    port->setParity(settings.qtParity());
    port->setStopBits(settings.qtStopBits());
    port->setFlowControl(QSerialPort::NoFlowControl);
    // On failure no port is returned, only the message with Qt's error text.
    if (!port->open(QIODevice::ReadWrite))
        return {nullptr, failure + port->errorString()};
    return {std::move(port), {}};
}

TextResult exchangeWithCollar(CollarPort &collarPort, const QString &comPort, const QString &animalNumber,
                              quint64 answerWindowSecs, const SerialLog &log, const StopHandle &stop,
                              const ExchangeTimings &timings)
{
    // The lock is held for the whole exchange, so a manual line sent through sendLineOnPort on the
    // same port waits and never interleaves with it.
    std::lock_guard lock(collarPort.lock);
    if (!collarPort.serial)
        return TextResult::failure(QStringLiteral("Write error: port not open"));
    QSerialPort &port = *collarPort.serial;
    const auto stopped = [] { return TextResult::failure(QStringLiteral("stopped")); };

    port.clear(QSerialPort::Input); // stale bytes from an earlier answer; a failure here is harmless
    port.clearError();

    if (port.write(collar::kWakeWord, qint64(sizeof collar::kWakeWord - 1)) < 0)
        return TextResult::failure(QStringLiteral("Write error: ") + port.errorString());
    if (!flushPort(port, timings.perReadTimeout))
        return TextResult::failure(QStringLiteral("Flush error: ") + port.errorString());
    log(QStringLiteral("TX"), QString::fromLatin1(collar::kWakeWord));

    // Each window has its own decoder, so a multi-byte UTF-8 character split across two chunks is
    // still decoded whole.
    QStringDecoder promptDecoder(QStringDecoder::Utf8);
    QString prompt;
    const WindowEnd promptEnd = readWindow(port, timings.promptWindow, kPromptChunk, timings.perReadTimeout,
                                           &stop, [&](const QByteArray &bytes) {
                                               prompt += promptDecoder.decode(bytes);
                                               return prompt.contains(QLatin1String(collar::kPrompt));
                                           });
    // Whatever arrived is logged even when the window was stopped or the prompt never came.
    if (!prompt.isEmpty())
        log(QStringLiteral("RX"), prompt);
    // A window that ends without the prompt is not a failure: the exchange goes on and sends the
    // number anyway.
    if (promptEnd == WindowEnd::Stopped)
        return stopped();

    port.clearError();
    if (port.write(animalNumber.toUtf8()) < 0)
        return TextResult::failure(QStringLiteral("Write animal_number error: ") + port.errorString());
    if (!flushPort(port, timings.perReadTimeout))
        return TextResult::failure(QStringLiteral("Flush error: ") + port.errorString());
    log(QStringLiteral("TX"), animalNumber);

    // waitFor returns true when the stop fires during the pause.
    if (stop.waitFor(timings.pauseAfterNumber))
        return stopped();

    QStringDecoder answerDecoder(QStringDecoder::Utf8);
    QString answer;
    qint64 answerBytes = 0;
    bool cutOff = false;
    // Converts seconds to milliseconds, clamping values that would overflow qint64. For example,
    // 30 s becomes 30000 ms.
    const milliseconds answerWindow = answerWindowSecs > quint64(std::numeric_limits<qint64>::max() / 1000)
                                          ? milliseconds(std::numeric_limits<qint64>::max())
                                          : milliseconds(qint64(answerWindowSecs) * 1000);
    const WindowEnd answerEnd = readWindow(port, answerWindow, kAnswerChunk, timings.perReadTimeout, &stop,
                                           [&](const QByteArray &bytes) {
                                               answerBytes += bytes.size();
                                               answer += answerDecoder.decode(bytes);
                                               // The end word is looked for before the size cap, so
                                               // an answer that ends within the chunk crossing 8192
                                               // bytes is still accepted.
                                               if (answer.contains(QLatin1String(collar::kEndWord)))
                                                   return true;
                                               // With 2048-byte chunks, four chunks total exactly
                                               // 8192 bytes and are kept; the fifth brings 10240
                                               // and sets cutOff.
                                               cutOff = answerBytes > kMaxAnswerBytes;
                                               return cutOff;
                                           });
    if (!answer.isEmpty())
        log(QStringLiteral("RX"), answer);
    if (answerEnd == WindowEnd::Stopped)
        return stopped();

    // Whatever reading this holds is incomplete: the rest of it is still on the line.
    if (cutOff)
        return TextResult::failure(
            QStringLiteral("Device on %1 sent more than %2 bytes without ending its "
                           "answer; reading dropped. Raw: %3")
                .arg(comPort, QString::number(kMaxAnswerBytes), answer.left(kQuotedAnswer)));
    // Whitespace-only text counts as no response, the same as a window that brought nothing.
    if (answer.trimmed().isEmpty())
        return TextResult::failure(QStringLiteral("No response from device on ") + comPort);
    // extractSensorData decides success or failure from the full answer text.
    return extractSensorData(answer, comPort);
}

namespace {

// onChunk never ends the read, so the whole window is always listened to. The result is a success
// even when nothing, or only part of a reply, arrived before a stop or a read error.
TextResult writeLineAndListen(QSerialPort &port, const QString &command, milliseconds window,
                              milliseconds perReadTimeout, const StopHandle *stop)
{
    port.clearError();
    if (port.write((command + QStringLiteral("\r\n")).toUtf8()) < 0)
        return TextResult::failure(QStringLiteral("Write error: ") + port.errorString());
    if (!flushPort(port, perReadTimeout))
        return TextResult::failure(QStringLiteral("Flush error: ") + port.errorString());
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString received;
    readWindow(port, window, kAnswerChunk, perReadTimeout, stop, [&](const QByteArray &bytes) {
        received += decoder.decode(bytes);
        return false;
    });
    return TextResult::success(received);
}

} // namespace

TextResult sendLineOnPort(CollarPort &collarPort, const QString &comPort, const QString &command,
                          milliseconds window, milliseconds perReadTimeout, const StopHandle *stop)
{
    std::lock_guard lock(collarPort.lock);
    // A session may still exist after its port has closed, so isOpen is checked as well as the
    // pointer.
    if (!collarPort.serial || !collarPort.serial->isOpen())
        return TextResult::failure(QStringLiteral("Cannot open ") + comPort +
                                   QStringLiteral(": the polling session has no open port"));
    return writeLineAndListen(*collarPort.serial, command, window, perReadTimeout, stop);
}

TextResult sendLineToPort(const QString &comPort, const QString &command, milliseconds window,
                          milliseconds perReadTimeout, const StopHandle *stop)
{
    // The port lives only for this call and is closed when it is destroyed on return.
    QSerialPort port;
    port.setPortName(comPort);
    port.setBaudRate(QSerialPort::Baud115200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite))
        return TextResult::failure(QStringLiteral("Cannot open ") + comPort + QStringLiteral(": ") +
                                   port.errorString());
    return writeLineAndListen(port, command, window, perReadTimeout, stop);
}

} // namespace hestal
