// Which desktop notifier a process takes: the desktop's notification service first, then a tray
// icon, else none; and whether a session bus offers that service (running or activatable), asked
// of a private bus.
#include "core/platform/NotifierChoice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace hestal;

// Registers NotifierKind as a metatype so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(hestal::NotifierKind)

namespace {

// A bus daemon whose only activatable services are the .service files the test writes.
class PrivateBus {
public:
    // Each early return leaves m_address empty, which serviceOffered reports as a failed start.
    explicit PrivateBus(const QStringList &activatable)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid())
            return;
        const QString services = m_dir.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        for (const QString &name : activatable) {
            QFile file(services + QLatin1Char('/') + name + QStringLiteral(".service"));
            if (!file.open(QIODevice::WriteOnly))
                return;
            // The daemon lists the name as activatable from this file alone. The command would
            // fail if it were ever run.
            file.write("[D-BUS Service]\nName=" + name.toUtf8() + "\nExec=/bin/false\n");
        }
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        // The bus listens on a socket inside the temporary folder, loads services only from the
        // folder written above, and its default policy lets any connection own any name. That lets
        // the test register a "running" name.
        config.write(
            "<busconfig><type>session</type><listen>unix:tmpdir=" + m_dir.path().toUtf8() +
            "</listen><auth>EXTERNAL</auth><servicedir>" + services.toUtf8() +
            "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        config.close();
        // With --nofork the daemon stays the child QProcess, so terminate reaches it.
        // --print-address writes the bus address to standard output.
        m_process.start(daemon, {QStringLiteral("--config-file=") + config.fileName(),
                                 QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        // Waits up to five seconds each for the start and for output; only the first line is taken
        // as the address.
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // Stops the daemon and waits up to five seconds. m_dir is declared before m_process, so it is
    // destroyed after the daemon has gone.
    ~PrivateBus()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    const QString &address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
};

} // namespace

class TestNotifierChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
    void serviceOffered_data();
    void serviceOffered();
};

// The service wins whenever it is present, whatever the tray says; the tray counts only when there
// is no service.
void TestNotifierChoice::choice_data()
{
    QTest::addColumn<bool>("service");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<NotifierKind>("expected");
    QTest::newRow("service and tray: the desktop's own way") << true << true << NotifierKind::Freedesktop;
    QTest::newRow("service, no tray") << true << false << NotifierKind::Freedesktop;
    QTest::newRow("tray only (Windows)") << false << true << NotifierKind::Tray;
    QTest::newRow("neither") << false << false << NotifierKind::None;
}

void TestNotifierChoice::choice()
{
    QFETCH(bool, service);
    QFETCH(bool, tray);
    QFETCH(NotifierKind, expected);
    QCOMPARE(chooseNotifier(service, tray), expected);
}

// Names in activatable become service files; a non-empty running name is owned on the bus by a
// second connection. Only the notification name, running or activatable, counts as offered.
void TestNotifierChoice::serviceOffered_data()
{
    QTest::addColumn<QStringList>("activatable");
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("offered");
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    QTest::newRow("bus without the service")
        << QStringList{QStringLiteral("org.example.Other")} << QString() << false;
    QTest::newRow("another service running") << QStringList{} << QStringLiteral("org.example.Other") << false;
    QTest::newRow("service running") << QStringList{} << service << true;
    QTest::newRow("service activatable, not running") << QStringList{service} << QString() << true;
}

void TestNotifierChoice::serviceOffered()
{
#ifndef HESTAL_HAVE_DBUS
    QSKIP("a build without D-Bus never offers the service");
#else
    QFETCH(QStringList, activatable);
    QFETCH(QString, running);
    QFETCH(bool, offered);

    PrivateBus bus(activatable);
    QVERIFY2(!bus.address().isEmpty(), "dbus-daemon did not start (scripts/install-deps.sh installs it)");
    // The data tag keeps the connection names distinct from one row to the next.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // A separate connection owns names, so the client under test only asks about them.
    QDBusConnection daemonSide =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("daemon ") + tag);
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client ") + tag);
    // The guard is declared after bus, so both connections are dropped before the daemon is
    // terminated, even when a QVERIFY returns early.
    const auto disconnect = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(daemonSide.name());
        QDBusConnection::disconnectFromBus(client.name());
    });
    QVERIFY(client.isConnected());
    if (!running.isEmpty())
        QVERIFY(daemonSide.registerService(running));
    QCOMPARE(notificationServiceOffered(client), offered);

    // A bus that cannot be reached offers nothing.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere ") + tag);
    QVERIFY(!notificationServiceOffered(nowhere));
    QDBusConnection::disconnectFromBus(nowhere.name());
#endif
}

QTEST_GUILESS_MAIN(TestNotifierChoice)
#include "tst_notifier_choice.moc"
