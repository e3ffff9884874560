// hestal-cli login typed on a real terminal (a pseudo-terminal here): the prompt shows, the
// password does not, and the line read is exactly what was typed, so the sign-in succeeds.
#include "RefServerProcess.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace hestal;
using namespace hestal::test;

namespace {

// Everything the terminal shows until `stop` appears or the program closes it (bounded wait).
QByteArray readScreen(int master, const QByteArray &stop = {})
{
    QByteArray screen;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000 && (stop.isEmpty() || !screen.contains(stop))) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break; // EIO: the program has exited and closed the terminal
        screen.append(buffer, qsizetype(n));
    }
    return screen;
}

} // namespace

class TestCliTerminal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loginHidesThePassword();
};

void TestCliTerminal::loginHidesThePassword()
{
    RefServerProcess server;
    TempDataDir dir;
    QList<QByteArray> args{binPath(QStringLiteral("hestal-cli")).toLocal8Bit(),
                           "--data-dir",
                           dir.path().toLocal8Bit(),
                           "login",
                           "--api-url",
                           server.apiUrl().toLocal8Bit(),
                           "--phone",
                           RefServerProcess::kPhone};
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::unsetenv("HESTAL_TOKEN");
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    QVERIFY(pid > 0);
    bool reaped = false;
    const auto cleanUp = qScopeGuard([&] {
        if (!reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(master);
    });

    // The prompt comes once echo is off, so typing after it is never shown.
    QByteArray screen = readScreen(master, "Password: ");
    QVERIFY2(screen.contains("Password: "), screen.constData());
    const QByteArray typed = QByteArray(RefServerProcess::kPassword) + '\n';
    QCOMPARE(::write(master, typed.constData(), size_t(typed.size())), ssize_t(typed.size()));
    screen += readScreen(master);

    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    reaped = true;
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY2(screen.contains("\"userName\""), screen.constData());
    QVERIFY2(!screen.contains(RefServerProcess::kPassword), screen.constData());
}

QTEST_GUILESS_MAIN(TestCliTerminal)
#include "tst_cli_terminal.moc"
