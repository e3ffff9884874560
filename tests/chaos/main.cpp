// hestal-chaos: randomised fault runs of the sync against hestal-refserver.
//   hestal-chaos --runs N --seed S [--verbose]
// Exit status 0 when no rule was violated, 1 otherwise, 2 on a usage error, 3 when the run
// itself could not go on.
#include "ChaosRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// The sync's own diagnostics (failed pulls and pushes) are expected here by the hundred; they
// are printed only with --verbose.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hestal-chaos"));
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Randomised fault runs of the sync against hestal-refserver."));
    p.addHelpOption();
    const QCommandLineOption runs({QStringLiteral("runs")}, QStringLiteral("Sync rounds."),
                                  QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption seed({QStringLiteral("seed")},
                                  QStringLiteral("Seed of the choices (random when absent)."),
                                  QStringLiteral("S"));
    const QCommandLineOption verbose({QStringLiteral("verbose")}, QStringLiteral("Print every step."));
    p.addOptions({runs, seed, verbose});
    p.process(app);

    hestal::chaos::Options options;
    bool ok = true;
    options.runs = p.value(runs).toInt(&ok);
    if (!ok || options.runs < 0) {
        std::fprintf(stderr, "hestal-chaos: --runs needs a whole number\n");
        return 2;
    }
    if (p.isSet(seed)) {
        options.seed = p.value(seed).toULongLong(&ok);
        if (!ok) {
            std::fprintf(stderr, "hestal-chaos: --seed needs a whole number\n");
            return 2;
        }
    } else {
        options.seed = QRandomGenerator::system()->generate();
    }
    options.verbose = p.isSet(verbose);
    if (!options.verbose)
        qInstallMessageHandler(quietHandler);
    hestal::chaos::ChaosRun run(options);
    return run.exec();
}
