// hestal-refserver: a reference implementation of the server API on 127.0.0.1, for tests and
// for trying the app without the organisation's servers.
#include "Faults.h"
#include "MapRoutes.h"
#include "Routes.h"
#include "Seed.h"
#include "ServerState.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <httplib.h>
#include <thread>

// Parses the options, loads or seeds the state, adds the demo account and sets up fault injection.
// It then binds on loopback and serves until SIGINT or SIGTERM arrives, or until listening ends by
// itself.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hestal-refserver"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Reference sync server on loopback (tests and demos)."));
    p.addHelpOption();
    const QCommandLineOption port({QStringLiteral("port")}, QStringLiteral("Port (0: pick a free one)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption data({QStringLiteral("data")}, QStringLiteral("Keep the records in FILE."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption seed({QStringLiteral("seed")}, QStringLiteral("Seed a herd of N animals."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption milk({QStringLiteral("milk-per-animal")},
                                  QStringLiteral("Milk records per seeded animal."), QStringLiteral("K"),
                                  QStringLiteral("3"));
    const QCommandLineOption minimal({QStringLiteral("seed-minimal")},
                                     QStringLiteral("Seed only farms, animals and milk records."));
    const QCommandLineOption phone({QStringLiteral("demo-phone")}, QStringLiteral("Demo account phone."),
                                   QStringLiteral("PHONE"), QStringLiteral("0550000001"));
    const QCommandLineOption password({QStringLiteral("demo-password")},
                                      QStringLiteral("Demo account password."), QStringLiteral("PASSWORD"),
                                      QStringLiteral("hestal-demo"));
    const QCommandLineOption admin(
        {QStringLiteral("admin")},
        QStringLiteral("Serve the test endpoints under /__admin (records, faults)."));
    const QCommandLineOption failRate({QStringLiteral("fail-rate")},
                                      QStringLiteral("Share of API requests failed."), QStringLiteral("R"),
                                      QStringLiteral("0"));
    const QCommandLineOption failStatus({QStringLiteral("fail-status")},
                                        QStringLiteral("Status of failed requests."), QStringLiteral("S"),
                                        QStringLiteral("500"));
    const QCommandLineOption dropRate({QStringLiteral("drop-rate")},
                                      QStringLiteral("Share of answers cut off mid-way (after handling)."),
                                      QStringLiteral("R"), QStringLiteral("0"));
    const QCommandLineOption corruptRate({QStringLiteral("corrupt-rate")},
                                         QStringLiteral("Share of answers sent as truncated JSON."),
                                         QStringLiteral("R"), QStringLiteral("0"));
    const QCommandLineOption delay({QStringLiteral("delay-ms")},
                                   QStringLiteral("Delay before every API answer."), QStringLiteral("MS"),
                                   QStringLiteral("0"));
    const QCommandLineOption unauthorizedAfter(
        {QStringLiteral("unauthorized-after")},
        QStringLiteral("Answer 401 to every authenticated call after N."), QStringLiteral("N"),
        QStringLiteral("-1"));
    const QCommandLineOption randomSeed({QStringLiteral("random-seed")},
                                        QStringLiteral("Seed of the fault shares."), QStringLiteral("N"),
                                        QStringLiteral("1"));
    p.addOptions({port, data, seed, milk, minimal, phone, password, admin, failRate, failStatus, dropRate,
                  corruptRate, delay, unauthorizedAfter, randomSeed});
    p.process(app);

    // Signals are taken by one thread with sigwait, so the server stops cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask is set before any thread starts, so the server's worker threads inherit it. The
    // signals then stay pending for sigwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // With no --data the file name is empty, so load fails and save does nothing: the state lives
    // only in memory.
    refserver::ServerState state(p.value(data));
    // A data file that loads is used as it is, without seeding. Seeded farms belong to user-1, the
    // id that addUser gives the first user added below.
    if (!state.load()) {
        refserver::seedHerd(state, {p.value(seed).toInt(), p.value(milk).toInt(), p.isSet(minimal),
                                    QStringLiteral("user-1")});
        state.save();
    }
    // Users are not saved, so the demo account is added again at every start.
    state.addUser(p.value(phone), p.value(password), QStringLiteral("Éleveur Démo"));

    refserver::FaultShares shares;
    shares.failRate = p.value(failRate).toDouble();
    shares.failStatus = p.value(failStatus).toInt();
    shares.dropRate = p.value(dropRate).toDouble();
    shares.corruptRate = p.value(corruptRate).toDouble();
    shares.delayMs = p.value(delay).toInt();
    shares.unauthorizedAfter = p.value(unauthorizedAfter).toInt();
    refserver::Faults faults(shares, p.value(randomSeed).toUInt());

    // Shared with the routes and the watcher thread; it is set once a stop has begun.
    std::atomic_bool stopping{false};
    httplib::Server server;
    // Short keep-alive, so a stop does not wait long on idle client connections.
    server.set_keep_alive_timeout(1);
    // Headers and body leave in separate writes: without this a small answer waits for the
    // client's delayed acknowledgement (about 40 ms on Linux).
    server.set_tcp_nodelay(true);
    refserver::installRoutes(server, state, faults, p.isSet(admin), stopping);
    refserver::installMapRoutes(server);

    // Port 0 lets the system choose: bind_to_any_port returns the chosen port, or -1 when binding
    // fails. A failed fixed port is mapped to -1 too, so both failures end in the check below.
    int chosen = p.value(port).toInt();
    if (chosen == 0)
        chosen = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", chosen))
        chosen = -1;
    if (chosen <= 0) {
        std::fprintf(stderr, "hestal-refserver: cannot listen on 127.0.0.1:%s\n", qPrintable(p.value(port)));
        return 1;
    }
    // stdout is flushed so that a process reading it through a pipe sees the port before the
    // server starts serving.
    std::printf("listening http://127.0.0.1:%d/api/v1\n", chosen);
    std::printf("demo account: phone %s password %s\n", qPrintable(p.value(phone)),
                qPrintable(p.value(password)));
    std::printf("records: %lld\n", static_cast<long long>(state.recordCount()));
    std::fflush(stdout);

    // Waits for SIGINT or SIGTERM, marks the stop and ends listen on the main thread.
    std::thread watcher([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        stopping = true;
        server.stop();
    });
    server.listen_after_bind();
    if (!stopping) {
        // listen ended on its own: release the watcher.
        stopping = true;
        // SIGTERM is blocked in the watcher too, so it stays pending and the watcher's sigwait
        // takes it and returns.
        pthread_kill(watcher.native_handle(), SIGTERM);
    }
    // Joining before return keeps the watcher from outliving server and stopping, which it
    // captures by reference.
    watcher.join();
    return 0;
}
