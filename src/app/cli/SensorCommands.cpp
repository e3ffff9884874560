// hestal-cli ports / parse-frame / poll / frames / purge-sensors: the collar side of the host
// from a terminal. Commands that the window would call go through the same host commands.
#include "app/cli/Cli.h"

#include "core/collar/CollarCommands.h"
#include "core/collar/CollarPoller.h"
#include "core/collar/FrameParser.h"
#include "core/collar/HostCommands.h"
#include "core/collar/HostEvents.h"
#include "core/collar/PortNames.h"
#include "core/collar/SensorStore.h"
#include "core/host/Startup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <mutex>
#ifdef Q_OS_UNIX
#include <csignal>
#include <ctime>
#elif defined(Q_OS_WIN)
#include <QScopeGuard>
#include <atomic>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace hestal::cli {
namespace {

#ifdef Q_OS_WIN
// The console's Ctrl-C and Ctrl-Break arrive on a thread of their own; they stop the session.
std::atomic<StopHandle *> consoleStop{nullptr};

// Returns FALSE for other console events, or when no session is registered, so the system's
// default handling applies. TRUE tells the console the event was handled, after the poller was
// asked to stop.
BOOL WINAPI stopOnConsoleBreak(DWORD event)
{
    StopHandle *handle = consoleStop.load();
    if (!handle || (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT))
        return FALSE;
    handle->stop();
    return TRUE;
}
#endif

// A missing option and an empty value fail alike, with exit code 64.
QString requiredOption(const Context &ctx, const char *name)
{
    const auto v = ctx.args.option(QString::fromLatin1(name));
    if (!v || v->isEmpty())
        throw Failure{QStringLiteral("%1 is required").arg(QLatin1String(name)), 64};
    return *v;
}

// An absent option gives nullopt. Text that is not a whole number, such as "abc" or "1.5", fails
// with exit code 64.
std::optional<quint64> unsignedOption(const Context &ctx, const char *name)
{
    const auto v = ctx.args.option(QString::fromLatin1(name));
    if (!v)
        return std::nullopt;
    bool ok = false;
    const quint64 n = v->toULongLong(&ok);
    if (!ok)
        throw Failure{QStringLiteral("%1 must be a whole number").arg(QLatin1String(name)), 64};
    return n;
}

// The collars of --animals, checked before anything is opened: each comma-separated item must
// be an animal number (1 to 99999999, at most eight digits).
QStringList animalList(const QString &text)
{
    // The first bad item stops the parse with exit code 2, and no partial list is returned.
    QStringList numbers;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const QString number = item.trimmed();
        if (!isValidAnimalNumber(number))
            throw Failure{QStringLiteral("--animals: \"%1\" is not an animal number (1 to 99999999, "
                                         "comma-separated)")
                              .arg(number),
                          2};
        numbers << number;
    }
    return numbers;
}

void writeLine(const QByteArray &text)
{
    // The function-local mutex keeps whole lines apart when events are written from the poller's
    // thread. Each line is flushed at once, so a reader on a pipe sees it straight away.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A frame in its ordered text form (floats with a fraction); anything else as Qt writes it.
QByteArray payloadText(const QString &event, const QJsonObject &payload)
{
    // A frame event is re-serialised in the frame's own text form when its payload parses as a
    // frame. Otherwise, and for every other event, Qt's compact JSON is used.
    if (event == QLatin1String(events::kFrame))
        if (const auto frame = SensorFrame::fromJson(payload))
            return frame->toJsonText();
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

// Runs one host command the way the window does and returns its JSON result.
QJsonValue runHostCommand(const Context &ctx, const QString &name, const QJsonObject &args)
{
    // A fresh event hub, collar command set and registry are built on every call, so nothing
    // carries over between CLI invocations. A failed command exits 1 with its error text.
    HostEvents events;
    CollarCommands collars(ctx.paths, events);
    HostCommandRegistry registry;
    collars.registerIn(registry);
    const CommandResult r = registry.invoke(name, args);
    if (!r.ok)
        throw Failure{r.error};
    return r.value;
}

int ports(Context &ctx)
{
    printJson(runHostCommand(ctx, QStringLiteral("list_available_com_ports"), {}));
    return 0;
}

int parseFrame(Context &ctx)
{
    const QString port = requiredOption(ctx, "--port");
    const QString animal = requiredOption(ctx, "--animal");
    QFile in;
    // The whole raw response is read from stdin as UTF-8.
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw Failure{QStringLiteral("cannot read stdin")};
    const QString raw = QString::fromUtf8(in.readAll());
    const auto parsed = parseSensorResponse(raw, port, animal);
    // A parse error is reported with exit code 2, unlike missing options, which use 64.
    if (const auto *error = std::get_if<QString>(&parsed))
        throw Failure{*error, 2};
    writeLine(std::get<SensorFrame>(parsed).toJsonText());
    return 0;
}

int frames(Context &ctx)
{
    QJsonObject args{{QStringLiteral("animalNumber"), requiredOption(ctx, "--animal")}};
    // The limit is sent only when --limit is given.
    if (const auto limit = unsignedOption(ctx, "--limit"))
        args.insert(QStringLiteral("limit"), qint64(*limit));
    const QJsonArray rows = runHostCommand(ctx, QStringLiteral("get_sensor_frames"), args).toArray();
    QList<SensorFrame> list;
    // Rows that do not parse as frames are left out of the printed list.
    for (const QJsonValue row : rows)
        if (const auto f = SensorFrame::fromJson(row.toObject()))
            list << *f;
    writeLine(SensorFrame::listToJsonText(list));
    return 0;
}

int purgeSensors(Context &ctx)
{
    printJson(runHostCommand(ctx, QStringLiteral("purge_old_sensor_data"), {}));
    return 0;
}

int poll(Context &ctx)
{
    SessionConfig config;
    config.comPort = requiredOption(ctx, "--port");
    const auto animals = ctx.args.option(QStringLiteral("--animals"));
    if (!animals)
        throw Failure{QStringLiteral("--animals is required"), 64};
    config.animalNumbers = animalList(*animals);
    // resolveInterval receives nullopt when --interval is absent.
    config.pollIntervalSecs = SessionConfig::resolveInterval(unsignedOption(ctx, "--interval"));
    if (const auto baud = unsignedOption(ctx, "--baud")) {
        // The value must fit in 32 bits; for example, 4294967296 is refused.
        if (*baud > 0xffffffffu)
            throw Failure{QStringLiteral("--baud is out of range"), 64};
        config.serial.baudRate = quint32(*baud);
    }
    config.readTimeoutSecs = unsignedOption(ctx, "--read-timeout");
    // Without --rounds, 0 is passed to the poller.
    const quint64 rounds = unsignedOption(ctx, "--rounds").value_or(0);

    // Readings go to the app's database, migrated like at start-up.
    config.databasePath = SensorStore::databasePathFor(ctx.paths);
    // Called only so the database is created or migrated before the poller writes to it. The
    // returned handle is dropped at once.
    openLocalDatabase(ctx.paths);

    HostEvents events;
    // With a direct connection the lambda runs on whichever thread emits, so no event loop is
    // needed. The main thread spends the session waiting for a stop and then in join.
    QObject::connect(
        &events, &HostEvents::emitted, &events,
        [](const QString &name, const QJsonObject &payload) {
            // The event name is escaped with the one-element-array trick. The payload text is
            // inserted as is.
            writeLine("{\"event\":" +
                      QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact).mid(1).chopped(1) +
                      ",\"payload\":" + payloadText(name, payload) + '}');
        },
        Qt::DirectConnection);

#ifdef Q_OS_UNIX
    // Ctrl-C stops the session cleanly: the signals are taken here, not by the poller thread.
    sigset_t stopSignals;
    // Blocked before the poller starts, because a new thread inherits the creating thread's signal
    // mask. SIGINT and SIGTERM then reach only the sigtimedwait below.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
#endif
    auto handle = std::make_shared<StopHandle>();
    CollarPoller poller(config, handle, events, SystemClock::instance(), PollerTimings{}, {}, rounds);
    poller.start();
#ifdef Q_OS_UNIX
    // The wait wakes every 100 ms to check isFinished, so a poller that ends on its own, for
    // example after its rounds, is noticed within that time.
    const timespec tick{0, 100 * 1000 * 1000};
    while (!handle->isFinished()) {
        // sigtimedwait returns the signal number when one is taken and -1 on timeout, so only a
        // real signal asks the poller to stop.
        if (sigtimedwait(&stopSignals, nullptr, &tick) > 0)
            handle->stop();
    }
#elif defined(Q_OS_WIN)
    // The handle is published before the handler is installed. The scope guard removes both when
    // the function ends, including when a Failure is thrown after join.
    consoleStop = handle.get();
    SetConsoleCtrlHandler(stopOnConsoleBreak, TRUE);
    const auto release = qScopeGuard([] {
        SetConsoleCtrlHandler(stopOnConsoleBreak, FALSE);
        consoleStop = nullptr;
    });
#endif
    // Any open failure is read only after join, once the poller has finished, and it is reported
    // with exit code 1.
    poller.join();
    if (const auto &failure = poller.openFailure())
        throw Failure{*failure};
    return 0;
}

const Registrar portsCommand{{"ports", "ports", ports}};
const Registrar parseFrameCommand{
    {"parse-frame", "parse-frame --port P --animal N  (raw response on stdin)", parseFrame}};
const Registrar pollCommand{
    {"poll", "poll --port P --animals 1,2,3 [--interval S] [--rounds N] [--baud B] [--read-timeout S]",
     poll}};
const Registrar framesCommand{{"frames", "frames --animal N [--limit L]", frames}};
const Registrar purgeCommand{{"purge-sensors", "purge-sensors", purgeSensors}};

} // namespace
} // namespace hestal::cli
