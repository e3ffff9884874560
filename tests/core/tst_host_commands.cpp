// The host command registry (exact names, JSON arguments and results, failures as text), the
// collar commands on it, port-name rules, and events crossing threads.
#include "core/collar/CollarCommands.h"
#include "core/collar/HostCommands.h"
#include "core/collar/PortNames.h"
#include "core/collar/SensorStore.h"

#include "CollarTestKit.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

using namespace hestal;
using namespace std::chrono_literals;

namespace {

// A port name the rule accepts but no device answers to: sessions on it end at the open.
QString absentSerialPort()
{
#ifdef Q_OS_WIN
    // Three digits keep the name inside the manual-name rule, which accepts COM999 but refuses
    // COM1234, so commands pass the name check and fail only when the port is opened.
    return QStringLiteral("COM987");
#else
    // Off Windows a ttyS name with three digits passes the same rule, which refuses ttyUSB1234.
    return QStringLiteral("ttyS987");
#endif
}

// A registry with the collar commands registered into it, plus a log of the events they emit.
// Fields are built in declaration order: events exists before log and collars take it, and
// registry exists by the time the constructor body registers into it. Moving events or registry
// below their users would hand those users unbuilt objects.
struct Host {
    explicit Host(AppPaths paths) : collars(std::move(paths), events) { collars.registerIn(registry); }
    // The arguments default to an empty object, so commands that need none, such as
    // list_active_collars, can be called by name alone.
    CommandResult call(const QString &name, const QJsonObject &args = {})
    {
        return registry.invoke(name, args);
    }

    HostEvents events;
    // Records what is emitted through events; the tests use waitFor for asynchronous outcomes and
    // count for how often a line appeared.
    test::EventLog log{events};
    CollarCommands collars;
    HostCommandRegistry registry;
};

// Takes the list by value and returns the sorted copy, so port lists can be compared without
// depending on the order a command returns them in.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Turns a JSON array of strings into a QStringList. By QJsonValue's conversions, a value that is
// not an array gives an empty list, and an item that is not a string becomes an empty string.
QStringList texts(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue item : v.toArray())
        out << item.toString();
    return out;
}

} // namespace

// Each slot is a Qt Test case. A slot ending in _data fills the table of rows that its namesake
// reads with QFETCH, and the namesake runs once per row.
class HostCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesMatchExactly_data();
    void namesMatchExactly();
    void argumentErrors_data();
    void argumentErrors();
    void pollInterval_data();
    void pollInterval();
    void startStopAndList();
    void polledCollarsFollowTheSessions();
    void missingDataFolder();
    void manualPortNames_data();
    void manualPortNames();
    void configuredPortsAreAccepted();
    void sendSerialCommandRefusals_data();
    void sendSerialCommandRefusals();
    void framesAndPurge();
    void asyncInvocation();
    void eventsReachTheReceiversThread();
};

// Names are matched exactly and case-sensitively: changing the case, adding a blank or dropping a
// suffix each make the lookup fail.
void HostCommandsTest::namesMatchExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("handled");
    QTest::newRow("exact") << "list_active_collars" << true;
    QTest::newRow("capitalised") << "List_active_collars" << false;
    QTest::newRow("upper case") << "LIST_ACTIVE_COLLARS" << false;
    QTest::newRow("trailing blank") << "list_active_collars " << false;
    QTest::newRow("prefix") << "list_active" << false;
    QTest::newRow("unknown") << "format_disk" << false;
}

void HostCommandsTest::namesMatchExactly()
{
    QFETCH(QString, name);
    QFETCH(bool, handled);
    // Each row gets a fresh data folder and host, so no session or file carries over from an
    // earlier row.
    test::TempDataDir dir;
    Host host(dir.paths());
    // Nine registered names, one for each command this file calls; registering another command
    // changes this count.
    QCOMPARE(host.registry.names().size(), 9);
    const CommandResult r = host.call(name);
    QCOMPARE(r.ok, handled);
    // Only the exact name runs and returns a JSON array; any other name is quoted back as given,
    // e.g. "command LIST_ACTIVE_COLLARS not found".
    if (handled)
        QVERIFY(r.value.isArray());
    else
        QCOMPARE(r.error, QStringLiteral("command %1 not found").arg(name));
}

// Each row gives a command, arguments holding one fault, and the argument the error text must
// name.
void HostCommandsTest::argumentErrors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QString>("argument");
    // A valid one-item collar list, so in the start rows below only the named argument is wrong.
    const QJsonArray animals{QStringLiteral("1")};
    QTest::newRow("missing comPort") << "start_collar_polling"
                                     << QJsonObject{{QStringLiteral("animalNumbers"), animals}} << "comPort";
    QTest::newRow("comPort not text")
        << "start_collar_polling"
        << QJsonObject{{QStringLiteral("comPort"), 3}, {QStringLiteral("animalNumbers"), animals}}
        << "comPort";
    QTest::newRow("animalNumbers missing")
        << "start_collar_polling" << QJsonObject{{QStringLiteral("comPort"), QStringLiteral("COM3")}}
        << "animalNumbers";
    // The list items must be strings; the numbers 1 and 2 are refused.
    QTest::newRow("animal numbers not text")
        << "start_collar_polling"
        << QJsonObject{{QStringLiteral("comPort"), QStringLiteral("COM3")},
                       {QStringLiteral("animalNumbers"), QJsonArray{1, 2}}}
        << "animalNumbers";
    // 300 is above 255, the largest value that fits in 8 bits.
    QTest::newRow("dataBits beyond 8 bits")
        << "start_collar_polling"
        << QJsonObject{{QStringLiteral("comPort"), QStringLiteral("COM3")},
                       {QStringLiteral("animalNumbers"), animals},
                       {QStringLiteral("dataBits"), 300}}
        << "dataBits";
    QTest::newRow("negative interval") << "start_collar_polling"
                                       << QJsonObject{{QStringLiteral("comPort"), QStringLiteral("COM3")},
                                                      {QStringLiteral("animalNumbers"), animals},
                                                      {QStringLiteral("pollIntervalSecs"), -1}}
                                       << "pollIntervalSecs";
    // The baud rate must be a whole number; 9600.5 is refused.
    QTest::newRow("fractional baud") << "start_collar_polling"
                                     << QJsonObject{{QStringLiteral("comPort"), QStringLiteral("COM3")},
                                                    {QStringLiteral("animalNumbers"), animals},
                                                    {QStringLiteral("baudRate"), 9600.5}}
                                     << "baudRate";
    QTest::newRow("parity not text") << "start_collar_polling"
                                     << QJsonObject{{QStringLiteral("comPort"), QStringLiteral("COM3")},
                                                    {QStringLiteral("animalNumbers"), animals},
                                                    {QStringLiteral("parity"), true}}
                                     << "parity";
    QTest::newRow("stop without port") << "stop_collar_polling" << QJsonObject{} << "comPort";
    // The limit is valid here; the row fails only for the missing animalNumber.
    QTest::newRow("frames without animal")
        << "get_sensor_frames" << QJsonObject{{QStringLiteral("limit"), 3}} << "animalNumber";
    QTest::newRow("negative limit") << "get_sensor_frames"
                                    << QJsonObject{{QStringLiteral("animalNumber"), QStringLiteral("1")},
                                                   {QStringLiteral("limit"), -3}}
                                    << "limit";
    QTest::newRow("command missing") << "send_serial_command"
                                     << QJsonObject{{QStringLiteral("comPort"), QStringLiteral("COM3")}}
                                     << "command";
}

void HostCommandsTest::argumentErrors()
{
    QFETCH(QString, command);
    QFETCH(QJsonObject, args);
    QFETCH(QString, argument);
    test::TempDataDir dir;
    Host host(dir.paths());
    const CommandResult r = host.call(command, args);
    QVERIFY(!r.ok);
    // Only the prefix is fixed, e.g. "invalid args `comPort` for command `start_collar_polling`:
    // ", and the detail after it is left open.
    QVERIFY2(
        r.error.startsWith(QStringLiteral("invalid args `%1` for command `%2`: ").arg(argument, command)),
        qPrintable(r.error));
    // A refused start must leave no session behind.
    QVERIFY(host.collars.pollers().activePorts().isEmpty());
}

// An absent interval gives the default of 10 seconds; a requested one is clamped into 5 to 300
// seconds, so 1 becomes 5 and 1000 becomes 300.
void HostCommandsTest::pollInterval_data()
{
    QTest::addColumn<QVariant>("requested");
    QTest::addColumn<quint64>("seconds");
    QTest::newRow("absent") << QVariant() << quint64(10);
    QTest::newRow("1 clamps up") << QVariant(1) << quint64(5);
    QTest::newRow("5") << QVariant(5) << quint64(5);
    QTest::newRow("60") << QVariant(60) << quint64(60);
    QTest::newRow("1000 clamps down") << QVariant(1000) << quint64(300);
}

void HostCommandsTest::pollInterval()
{
    QFETCH(QVariant, requested);
    QFETCH(quint64, seconds);
    // The optional stays empty for the invalid QVariant of the "absent" row, which stands for a
    // start without an interval.
    std::optional<quint64> r;
    if (requested.isValid())
        r = requested.toULongLong();
    QCOMPARE(SessionConfig::resolveInterval(r), seconds);
}

void HostCommandsTest::startStopAndList()
{
    test::TempDataDir dir;
    Host host(dir.paths());
    // The name rule accepts this port, so the start succeeds and the failure shows only when the
    // session opens the port.
    const QString port = absentSerialPort();
    const QJsonObject start{
        {QStringLiteral("comPort"), port},
        {QStringLiteral("animalNumbers"), QJsonArray{QStringLiteral("1"), QStringLiteral("2")}},
        {QStringLiteral("baudRate"), 9600}};

    // The start answers at once with its confirmation; opening the port happens afterwards, inside
    // the session.
    CommandResult r = host.call(QStringLiteral("start_collar_polling"), start);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.value.toString(), QStringLiteral("Polling started on ") + port);
    // The session ends at the open; its entry stays listed until stopped.
    QVERIFY(
        host.log.waitFor(test::EventLog::error(QStringLiteral("Cannot open %1 at 9600 baud: ").arg(port))));
    // The baud rate from the start appears in both the error and this log line, which is tagged
    // SYS and appears exactly once for the one open attempt.
    QCOMPARE(host.log.count(test::EventLog::log(
                 "SYS", QStringLiteral("Attempting to open port %1 at 9600 baud...").arg(port))),
             1);
    // Although the open failed, the port is still listed.
    QCOMPARE(texts(host.call(QStringLiteral("list_active_collars")).value), QStringList{port});

    // A second start on the same port replaces the first: still listed once.
    QVERIFY(host.call(QStringLiteral("start_collar_polling"), start).ok);
    // Start also accepts a port name that is no serial device name and an empty collar list.
    QVERIFY(host.call(QStringLiteral("start_collar_polling"),
                      QJsonObject{{QStringLiteral("comPort"), QStringLiteral("other-port")},
                                  {QStringLiteral("animalNumbers"), QJsonArray{}}})
                .ok);
    // Both sides are sorted, so the check does not depend on the listing order.
    QCOMPARE(sorted(texts(host.call(QStringLiteral("list_active_collars")).value)),
             sorted({port, QStringLiteral("other-port")}));

    // Stopping one port leaves the other session listed.
    r = host.call(QStringLiteral("stop_collar_polling"), {{QStringLiteral("comPort"), port}});
    QCOMPARE(r.value.toString(), QStringLiteral("Polling stopped on ") + port);
    // Stopping a port that was never started is no error and gives the same confirmation text.
    r = host.call(QStringLiteral("stop_collar_polling"),
                  {{QStringLiteral("comPort"), QStringLiteral("never-started")}});
    QVERIFY(r.ok);
    QCOMPARE(r.value.toString(), QStringLiteral("Polling stopped on never-started"));
    QCOMPARE(texts(host.call(QStringLiteral("list_active_collars")).value),
             QStringList{QStringLiteral("other-port")});

    // Stopping everything succeeds with a null value instead of a message.
    r = host.call(QStringLiteral("stop_all_collar_polling"));
    QVERIFY(r.ok);
    QVERIFY(r.value.isNull());
    QVERIFY(host.call(QStringLiteral("list_active_collars")).value.toArray().isEmpty());

    const CommandResult ports = host.call(QStringLiteral("list_available_com_ports"));
    QVERIFY(ports.ok);
    // The command returns exactly the static list, as JSON strings, in the same order.
    QCOMPARE(texts(ports.value), CollarCommands::availablePorts());
}

// The host keeps each port's collar list as the last start gave it, so a window that opens later
// can restart a port with every collar it polls.
void HostCommandsTest::polledCollarsFollowTheSessions()
{
    test::TempDataDir dir;
    Host host(dir.paths());
    // Inside the lambda a failed QVERIFY2 returns from the lambda only; the test is still marked
    // failed but goes on.
    const auto start = [&](const QString &port, const QStringList &numbers) {
        const CommandResult r =
            host.call(QStringLiteral("start_collar_polling"),
                      {{QStringLiteral("comPort"), port},
                       {QStringLiteral("animalNumbers"), QJsonArray::fromStringList(numbers)}});
        QVERIFY2(r.ok, qPrintable(r.error));
    };
    // A failed call becomes an object holding its error, so it cannot pass for the empty object
    // the first check expects, and the error text shows in the comparison.
    const auto polled = [&] {
        const CommandResult r = host.call(QStringLiteral("list_polled_collars"));
        return r.ok ? r.value.toObject() : QJsonObject{{QStringLiteral("error"), r.error}};
    };
    const QString port = absentSerialPort();
    const QString other = QStringLiteral("other-port");
    // Before any start there are no entries.
    QCOMPARE(polled(), QJsonObject{});

    start(port, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // An empty collar list is kept as an empty array, not dropped.
    start(other, {});
    QCOMPARE(polled(),
             (QJsonObject{{port, QJsonArray{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
                          {other, QJsonArray{}}}));
    // A session that ended at its open keeps its list, as it stays listed.
    QVERIFY(host.log.waitFor(test::EventLog::error(QStringLiteral("Cannot open %1").arg(port))));
    // A new start on the port replaces the list.
    start(port, {QStringLiteral("4"), QStringLiteral("2")});
    // The new list is stored in the order given, 4 then 2, with no sorting and no merging with the
    // earlier 1, 2, 3.
    QCOMPARE(polled().value(port), QJsonValue(QJsonArray{QStringLiteral("4"), QStringLiteral("2")}));

    QVERIFY(host.call(QStringLiteral("stop_collar_polling"), {{QStringLiteral("comPort"), port}}).ok);
    // Stopping a port removes its entry; stopping all then removes the rest.
    QCOMPARE(polled(), (QJsonObject{{other, QJsonArray{}}}));
    QVERIFY(host.call(QStringLiteral("stop_all_collar_polling")).ok);
    QCOMPARE(polled(), QJsonObject{});
}

void HostCommandsTest::missingDataFolder()
{
    // An empty AppPaths gives no data folder.
    Host host(AppPaths{});
    // The three commands that need the data folder all fail with the same text, whatever their
    // arguments.
    for (const auto &[name, args] : std::initializer_list<std::pair<const char *, QJsonObject>>{
             {"start_collar_polling",
              {{QStringLiteral("comPort"), QStringLiteral("COM3")},
               {QStringLiteral("animalNumbers"), QJsonArray{}}}},
             {"get_sensor_frames", {{QStringLiteral("animalNumber"), QStringLiteral("1")}}},
             {"purge_old_sensor_data", {}}}) {
        const CommandResult r = host.call(QString::fromLatin1(name), args);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("app data dir unavailable"));
    }
    // The refused start left no session.
    QVERIFY(host.collars.pollers().activePorts().isEmpty());
}

void HostCommandsTest::manualPortNames_data()
{
    // The rows depend on the platform, except the last one, which holds on both.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
#ifdef Q_OS_WIN
    // On Windows, upper-case COM followed by digits passes; no digits, four digits, lower case and
    // the device-path form are refused.
    QTest::newRow("COM3") << "COM3" << true;
    QTest::newRow("COM999") << "COM999" << true;
    QTest::newRow("lower case") << "com3" << false;
    QTest::newRow("four digits") << "COM1234" << false;
    QTest::newRow("no digits") << "COM" << false;
    QTest::newRow("device path") << "\\\\.\\COM3" << false;
#else
    // Elsewhere, tty names pass bare or under /dev; other devices, pseudo-terminals and other
    // folders do not.
    QTest::newRow("ttyS0") << "ttyS0" << true;
    QTest::newRow("ttyUSB12") << "ttyUSB12" << true;
    QTest::newRow("/dev/ttyACM1") << "/dev/ttyACM1" << true;
    QTest::newRow("ttyAMA0") << "ttyAMA0" << true;
    QTest::newRow("COM3 is no Linux name") << "COM3" << false;
    QTest::newRow("four digits") << "ttyUSB1234" << false;
    QTest::newRow("pseudo-terminal") << "/dev/pts/3" << false;
    QTest::newRow("other device") << "/dev/sda" << false;
    // Refused although it names the same device as /dev/ttyS0, so the rule works on the text, not
    // on the resolved path.
    QTest::newRow("path tricks") << "/dev/../dev/ttyS0" << false;
    QTest::newRow("other folder") << "/tmp/ttyS0" << false;
    // A trailing newline is enough to refuse an otherwise valid name.
    QTest::newRow("trailing newline") << "ttyS0\n" << false;
#endif
    QTest::newRow("empty") << "" << false;
}

void HostCommandsTest::manualPortNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(isValidManualPortName(name), accepted);
}

// Paths listed in HESTAL_SERIAL_PORTS (the simulator's link on a demo run) are offered and
// accepted for manual commands as written; nothing else is.
void HostCommandsTest::configuredPortsAreAccepted()
{
#ifdef Q_OS_WIN
    // Items are split on ';' on Windows and ':' elsewhere; the doubled separator makes an empty
    // item, which is dropped, so exactly two ports come out.
    const QString list = QStringLiteral("\\\\.\\CNCA0;;\\\\.\\CNCB0");
    const QStringList ports{QStringLiteral("\\\\.\\CNCA0"), QStringLiteral("\\\\.\\CNCB0")};
#else
    const QString list = QStringLiteral("/tmp/run/collar-port::/dev/pts/7");
    const QStringList ports{QStringLiteral("/tmp/run/collar-port"), QStringLiteral("/dev/pts/7")};
#endif
    const QString other = QStringLiteral("/dev/pts/8");
    // Checked before the variable is set, so the acceptance below comes only from the configured
    // list.
    QVERIFY(!isValidManualPortName(ports.first()));
    qputenv("HESTAL_SERIAL_PORTS", list.toUtf8());
    // The guard unsets the variable when the test leaves, even after a failed check returns early,
    // so later tests see an unchanged environment.
    const auto unset = qScopeGuard([] { qunsetenv("HESTAL_SERIAL_PORTS"); });
    QCOMPARE(configuredSerialPorts(), ports);
    // Each listed port passes as written, including a path the plain rule refuses.
    for (const QString &port : ports)
        QVERIFY2(isValidManualPortName(port), qPrintable(port));
    // A neighbouring path that is not in the list is still refused.
    QVERIFY(!isValidManualPortName(other));
    QVERIFY(!isValidManualPortName(QString()));
    // Only the exact listed strings count: appending "/.." to one makes it refused.
    QVERIFY(!isValidManualPortName(ports.first() + QStringLiteral("/..")));
    const QStringList available = CollarCommands::availablePorts();
    // The configured ports come last in the offered list, in the order they were configured.
    QCOMPARE(available.mid(available.size() - 2), ports);
}

void HostCommandsTest::sendSerialCommandRefusals_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("error");
    // The port the test starts a session on before each call.
    const QString active = absentSerialPort();
#ifdef Q_OS_WIN
    QTest::newRow("lower-case name") << "com3"
                                     << "bovin_n"
                                     << "Invalid COM port name: com3";
#else
    QTest::newRow("pseudo-terminal") << "/dev/pts/0"
                                     << "bovin_n"
                                     << "Invalid COM port name: /dev/pts/0";
#endif
    // Four digits are refused on both platforms.
    QTest::newRow("too many digits") << "COM1234"
                                     << "bovin_n"
                                     << "Invalid COM port name: COM1234";
    // "1" is an allowed command, so only the port name is at fault.
    QTest::newRow("a file") << "/etc/passwd"
                            << "1"
                            << "Invalid COM port name: /etc/passwd";
#ifdef Q_OS_WIN
    // A well-formed name with no session on it gets a different refusal, which tells the session
    // check apart from the name check.
    QTest::newRow("not polled") << "COM4"
                                << "1"
                                << "COM4 is not an active polling session";
#else
    QTest::newRow("not polled") << "ttyUSB4"
                                << "1"
                                << "ttyUSB4 is not an active polling session";
#endif
    // On the active port, only the exact wake word or a numeric animal ID gets through.
    const QString notAllowed =
        QStringLiteral("Command not allowed: only 'bovin_n' or numeric animal ID accepted");
    // All digits and still refused, so numeric IDs are limited in length.
    QTest::newRow("nine digits") << active << "123456789" << notAllowed;
    QTest::newRow("shell text") << active << "1; rm -rf /" << notAllowed;
    // Blank text trims to nothing and is refused.
    QTest::newRow("blank") << active << "   " << notAllowed;
    // The wake word is compared case-sensitively.
    QTest::newRow("upper-case wake word") << active << "BOVIN_N" << notAllowed;
    // Allowed, trimmed, but nothing answers on that port.
    QTest::newRow("allowed, port absent")
        << active << " bovin_n " << QStringLiteral("Cannot open %1: ").arg(active);
}

void HostCommandsTest::sendSerialCommandRefusals()
{
    QFETCH(QString, port);
    QFETCH(QString, command);
    QFETCH(QString, error);
    test::TempDataDir dir;
    Host host(dir.paths());
    // A session is started on the absent port first, so the rows using the active port get past
    // the session check.
    QVERIFY(host.call(QStringLiteral("start_collar_polling"),
                      {{QStringLiteral("comPort"), absentSerialPort()},
                       {QStringLiteral("animalNumbers"), QJsonArray{QStringLiteral("1")}}})
                .ok);
    const CommandResult r =
        host.call(QStringLiteral("send_serial_command"),
                  {{QStringLiteral("comPort"), port}, {QStringLiteral("command"), command}});
    QVERIFY(!r.ok);
    // A row ending in ": " has a tail that comes from the serial layer, so only its prefix is
    // compared; every other row must match in full.
    if (error.endsWith(QLatin1String(": ")))
        QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
    else
        QCOMPARE(r.error, error);
}

void HostCommandsTest::framesAndPurge()
{
    // Host and store share one database file: the store writes frames straight into it, and the
    // host reads them through its commands.
    test::TempDatabase tdb;
    Host host(tdb.paths());
    const SensorStore store(tdb.path());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 5; ++i) {
        SensorFrame f;
        f.com_port = QStringLiteral("COM3");
        f.animal_number = QStringLiteral("12");
        // For i = 0..4 the reception times are 100, 70, 40 and 10 days ago and 20 days ahead, with
        // temperatures 38 to 42.
        f.timestamp_reception = SensorFrame::receptionTime(now.addDays(-100 + 30 * i));
        f.temperature = 38.0 + i;
        f.year = 2025;
        // No error returned means the frame was stored.
        QCOMPARE(store.insertFrame(f), std::nullopt);
    }
    // With limit 2, only two of the five frames come back.
    CommandResult r =
        host.call(QStringLiteral("get_sensor_frames"),
                  {{QStringLiteral("animalNumber"), QStringLiteral("12")}, {QStringLiteral("limit"), 2}});
    QVERIFY2(r.ok, qPrintable(r.error));
    const QJsonArray rows = r.value.toArray();
    QCOMPARE(rows.size(), 2);
    // The first row is the newest one: the frame 20 days ahead, with temperature 42.
    const QJsonObject newest = rows.first().toObject();
    QCOMPARE(newest.value(QLatin1String("temperature")).toDouble(), 42.0);
    QCOMPARE(newest.value(QLatin1String("year")).toInt(), 2025);
    // Stored frames start out unsynced.
    QCOMPARE(newest.value(QLatin1String("is_synced")).toBool(), false);
    // Each row carries 19 fields.
    QCOMPARE(newest.keys().size(), 19);

    // Only the frame from 100 days ago goes, so the cutoff lies between 70 and 100 days back.
    r = host.call(QStringLiteral("purge_old_sensor_data"));
    QVERIFY(r.ok);
    QCOMPARE(r.value.toInteger(), 1);
    // Without a limit, all four remaining frames are returned.
    QCOMPARE(host.call(QStringLiteral("get_sensor_frames"),
                       {{QStringLiteral("animalNumber"), QStringLiteral("12")}})
                 .value.toArray()
                 .size(),
             4);
    // A second purge finds nothing left to remove.
    QCOMPARE(host.call(QStringLiteral("purge_old_sensor_data")).value.toInteger(), 0);
}

void HostCommandsTest::asyncInvocation()
{
    test::TempDatabase tdb;
    Host host(tdb.paths());
    // The call runs through a QFuture; waitForFinished blocks here until the result is ready.
    QFuture<CommandResult> f = host.registry.invokeAsync(
        QStringLiteral("get_sensor_frames"), {{QStringLiteral("animalNumber"), QStringLiteral("1")}});
    f.waitForFinished();
    QVERIFY(f.result().ok);
    // A fresh database gives an empty array, not an error.
    QVERIFY(f.result().value.toArray().isEmpty());
    // The exact-name rule holds for asynchronous calls too, and the failure comes back inside the
    // result.
    QFuture<CommandResult> bad = host.registry.invokeAsync(QStringLiteral("Get_sensor_frames"), {});
    bad.waitForFinished();
    QVERIFY(!bad.result().ok);
}

void HostCommandsTest::eventsReachTheReceiversThread()
{
    // Emitted from a worker thread while the receiver lives in this thread, so Qt's automatic
    // connection queues the call to this thread's event loop.
    HostEvents events;
    QObject receiver; // lives in this (the "window's") thread
    QThread *receivedOn = nullptr;
    QString receivedName;
    QJsonObject receivedPayload;
    // The receiver is the context object of the connection and decides which thread runs the
    // lambda.
    QObject::connect(&events, &HostEvents::emitted, &receiver,
                     [&](const QString &name, const QJsonObject &payload) {
                         receivedOn = QThread::currentThread();
                         receivedName = name;
                         receivedPayload = payload;
                     });
    // QThread::create runs the lambda as the worker's body; the unique_ptr deletes the thread when
    // the test ends.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        events.emitEvent(QString::fromLatin1(events::kConnecting),
                         QJsonObject{{QStringLiteral("com_port"), QStringLiteral("COM3")}});
    }));
    worker->start();
    // After wait the emission is done, but this thread has not run its event loop yet.
    worker->wait();
    // The call is still waiting in this thread's queue, which shows it was not run directly on the
    // worker.
    QVERIFY(receivedName.isEmpty()); // queued: nothing ran on the worker
    // QTRY_COMPARE spins this thread's event loop until the queued call arrives or its time-out
    // passes; events::kConnecting arrives as "sensor:connecting".
    QTRY_COMPARE(receivedName, QStringLiteral("sensor:connecting"));
    // The lambda ran on the test thread, not on the worker.
    QCOMPARE(receivedOn, QThread::currentThread());
    QCOMPARE(receivedPayload.value(QLatin1String("com_port")).toString(), QStringLiteral("COM3"));
}

QTEST_GUILESS_MAIN(HostCommandsTest)
#include "tst_host_commands.moc"
