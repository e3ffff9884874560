#include "BuildConfig.h"
#include "host/AppPaths.h"
#include "host/Startup.h"
#include "shell/MainWindow.h"
#include "util/Error.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(hestal::build::productName));
    QApplication::setApplicationVersion(QString::fromLatin1(hestal::build::version));
    QApplication::setOrganizationName(QStringLiteral("MEVRA"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder of hestal.db and the app's files."),
                                     QStringLiteral("DIR"));
    parser.addOption(dataDir);
    parser.process(app);

    const hestal::AppPaths paths = hestal::AppPaths::resolve(parser.value(dataDir));
    std::unique_ptr<hestal::Database> db;
    try {
        db = hestal::openLocalDatabase(paths);
    } catch (const hestal::Error &e) {
        std::fprintf(stderr, "%s\n%s\n", hestal::kStartupFailure, e.message().toUtf8().constData());
        return 1;
    }
    hestal::runStartupPurge(paths);

    hestal::ui::MainWindow window;
    window.show();
    return app.exec();
}
