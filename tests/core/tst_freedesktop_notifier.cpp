// The D-Bus notifier against a private bus: without a notification service nothing is granted;
// with one, permission follows its answer and each show is one Notify call.
#include "core/platform/FreedesktopNotifier.h"

#include <QDBusConnection>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

using namespace hestal;

namespace {

// Stands in for the desktop's notification daemon.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Returns a copy taken under the lock, because Notify appends on the server thread while the
    // test reads on its own thread.
    QList<QStringList> calls()
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

public Q_SLOTS:
    // QtDBus turns the non-const reference parameters of an exported slot into extra output
    // arguments of the reply, alongside the returned name.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }
    // Records app name, icon, desktop-entry hint, summary and body, in the order that
    // serviceAnswersAndShows compares. Arguments the test does not check are left unnamed. The
    // returned id is the call count, so ids start at 1.
    uint Notify(const QString &appName, uint, const QString &icon, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int)
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(
            {appName, icon, hints.value(QStringLiteral("desktop-entry")).toString(), summary, body});
        return uint(m_calls.size());
    }

private:
    // Guards m_calls, which is written on the server thread and read on the test thread.
    QMutex m_mutex;
    QList<QStringList> m_calls;
};

} // namespace

class TestFreedesktopNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void noBusNoPermission();
    void noServiceNoPermission();
    void serviceAnswersAndShows();

private:
    // The private bus daemon. It is started once in initTestCase and stopped in cleanupTestCase.
    QProcess m_daemon;
    // The address the daemon printed. It stays empty if dbus-daemon is missing or fails to answer,
    // and then every case that needs a bus skips.
    QString m_address;
};

void TestFreedesktopNotifier::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // Without dbus-daemon on PATH only noBusNoPermission runs; the other cases skip.
    if (daemon.isEmpty())
        return;
    // --nofork keeps the daemon as this child process so that terminate reaches it.
    // --print-address writes the bus address as the first line read below.
    m_daemon.start(
        daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // Waits up to five seconds each for the start and for the first output. On a timeout m_address
    // stays empty.
    if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
        return;
    // trimmed drops the newline after the address.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

void TestFreedesktopNotifier::cleanupTestCase()
{
    // After an early return in initTestCase the daemon may never have run, so it is stopped only
    // if it is running.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
}

void TestFreedesktopNotifier::noBusNoPermission()
{
    // A named connection to a socket that does not exist never connects, so the notifier has no
    // bus at all.
    FreedesktopNotifier notifier(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("nowhere")));
    QVERIFY(!notifier.isPermissionGranted());
    QCOMPARE(notifier.requestPermission(), NotificationPermission::Denied);
    notifier.show(QStringLiteral("t"), QStringLiteral("b")); // nothing to reach; must not throw
    // The failed show leaves permission refused.
    QVERIFY(!notifier.isPermissionGranted());
}

void TestFreedesktopNotifier::noServiceNoPermission()
{
    if (m_address.isEmpty())
        QSKIP("dbus-daemon is not available");
    // The bus is up, but nothing owns the notification service name, so the request must come back
    // Denied.
    FreedesktopNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("client-alone")));
    QCOMPARE(notifier.requestPermission(), NotificationPermission::Denied);
    QVERIFY(!notifier.isPermissionGranted());
}

void TestFreedesktopNotifier::serviceAnswersAndShows()
{
    if (m_address.isEmpty())
        QSKIP("dbus-daemon is not available");
    // The server answers from its own thread, as a separate daemon would, while the client blocks.
    QThread serverThread;
    // Created without a parent so it can move to the server thread. deleteLater on finished
    // destroys it there once the thread stops.
    auto *server = new FakeNotificationServer;
    server->moveToThread(&serverThread);
    connect(&serverThread, &QThread::finished, server, &QObject::deleteLater);
    serverThread.start();
    // A connection separate from the client's, so a different peer on the bus owns the service.
    QDBusConnection serverBus = QDBusConnection::connectToBus(m_address, QStringLiteral("server"));
    // ExportAllSlots exposes Notify and GetServerInformation at the path the notifier calls.
    QVERIFY(serverBus.registerObject(QLatin1String(FreedesktopNotifier::kPath), server,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(QLatin1String(FreedesktopNotifier::kService)));

    FreedesktopNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
    notifier.show(QStringLiteral("avant"), QStringLiteral("permission")); // not granted yet: not sent
    // Granted because the service now answers.
    QCOMPARE(notifier.requestPermission(), NotificationPermission::Granted);
    QVERIFY(notifier.isPermissionGranted());
    notifier.show(QStringLiteral("IA prévue pour Lola"),
                  QStringLiteral("Insémination planifiée dans 2 jours"));
    const QList<QStringList> calls = server->calls();
    // A count of one shows that the show before permission sent nothing. It also relies on show
    // having delivered its call before it returns.
    QCOMPARE(calls.size(), 1);
    // The desktop-entry hint carries the same string as the icon.
    QCOMPARE(calls.first(),
             (QStringList{QStringLiteral("Hestal Desktop"), QStringLiteral("com.mevra.hestal-desktop"),
                          QStringLiteral("com.mevra.hestal-desktop"), QStringLiteral("IA prévue pour Lola"),
                          QStringLiteral("Insémination planifiée dans 2 jours")}));

    // The daemon goes away: the next show fails and permission is dropped.
    serverBus.unregisterService(QLatin1String(FreedesktopNotifier::kService));
    notifier.show(QStringLiteral("x"), QStringLiteral("y"));
    QVERIFY(!notifier.isPermissionGranted());

    // The server's connection is taken down before the thread quits. Quitting emits finished,
    // which schedules the server's deletion.
    serverBus.unregisterObject(QLatin1String(FreedesktopNotifier::kPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    serverThread.quit();
    serverThread.wait();
}

// Runs under a console application with no GUI.
QTEST_GUILESS_MAIN(TestFreedesktopNotifier)
#include "tst_freedesktop_notifier.moc"
