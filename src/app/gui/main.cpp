#include "core/db/Backup.h"
#include "core/db/BackupSchedule.h"
#include "core/db/RecordStore.h"
#include "core/host/Startup.h"
#include "core/i18n/LanguageState.h"
#include "core/net/QtHttpTransport.h"
#include "core/platform/Notifier.h"
#include "core/reproduction/AlertGenerator.h"
#include "core/state/AppPaths.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "core/util/BuildConfig.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/collars/CollarBridge.h"
#include "ui/collars/HeatLiveRunner.h"
#include "ui/kit/map/TileCache.h"
#include "ui/platform/AppIcon.h"
#include "ui/platform/DesktopNotifier.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Screenshot.h"
#include "ui/shell/StartupFailure.h"
#include "ui/shell/SyncBackend.h"
#include "ui/shell/UiContext.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(hestal::build::productName));
    QApplication::setApplicationVersion(QString::fromLatin1(hestal::build::version));
    QApplication::setOrganizationName(QString::fromUtf8(hestal::build::organization));
    // Every window shows the icon; the desktop matches the window to its launcher by this name.
    QApplication::setWindowIcon(hestal::ui::applicationIcon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(hestal::build::identifier));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Folder of hestal.db and the app's files."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption shot(QStringLiteral("screenshot"),
                                  QStringLiteral("Render ROUTE inside the shell to --out and exit."),
                                  QStringLiteral("ROUTE"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("fr, en or ar (screenshots)."),
                                  QStringLiteral("LANG"), QStringLiteral("fr"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("dark or light (screenshots)."),
                                   QStringLiteral("THEME"), QStringLiteral("dark"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file of the screenshot."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("Window size of the screenshot, WxH."),
                                  QStringLiteral("WxH"), QStringLiteral("1280x800"));
    parser.addOptions({dataDir, shot, lang, theme, out, size});
    parser.process(app);

    const hestal::AppPaths paths = hestal::AppPaths::resolve(parser.value(dataDir));
    const bool screenshot = parser.isSet(shot);
    // The window never opens on a failed start: a box in the breeder's language says why.
    const auto startupFailure = [&paths](hestal::StartupProblem problem, const QString &cause) {
        return hestal::ui::reportStartupFailure(problem, cause, paths);
    };
    std::unique_ptr<hestal::Database> db;
    try {
        // The window checks the file's integrity beside its own start (below); a screenshot waits.
        db = hestal::openLocalDatabase(
            paths, 0, screenshot ? hestal::IntegrityCheck::Now : hestal::IntegrityCheck::Deferred);
        // Until that check has passed, nothing may write to a file that could be damaged.
        if (!screenshot)
            db->executeScript(QStringLiteral("PRAGMA query_only = ON"));
    } catch (const hestal::StartupError &e) {
        return startupFailure(e.problem(), e.message());
    } catch (const hestal::Error &e) {
        return startupFailure(hestal::StartupProblem::Other, e.message());
    }

    // A screenshot works on a copy of the stored state, so the chosen language and theme never
    // reach the user's preferences, and it never touches the keyring.
    QTemporaryDir scratch;
    QString storagePath = paths.localStorage();
    if (screenshot) {
        storagePath = scratch.filePath(QStringLiteral("localstorage.json"));
        QFile::copy(paths.localStorage(), storagePath);
    }
    hestal::LocalStorage storage(storagePath);
    std::unique_ptr<hestal::SecretStore> secrets;
    if (screenshot)
        secrets = std::make_unique<hestal::NullSecretStore>();
    else
        secrets =
            std::make_unique<hestal::KeychainSecretStore>(QString::fromLatin1(hestal::build::identifier));
    const QString defaultApiUrl = hestal::defaultApiUrl();
    hestal::AppState state(storage, *secrets, defaultApiUrl);
    hestal::LanguageState language(state);
    hestal::RecordStore store(*db, hestal::SystemClock::instance());
    // The eight collar commands and their events. Quitting stops every polling session and
    // closes its port before the process ends.
    hestal::ui::CollarBridge collars(paths);
    hestal::ui::UiContext ctx{state,   language, store,         hestal::SystemClock::instance(),
                              storage, paths,    defaultApiUrl, nullptr,
                              {},      {},       &collars};

    if (screenshot) {
        hestal::ui::ScreenshotRequest request;
        request.route = parser.value(shot);
        request.language = parser.value(lang);
        request.theme = parser.value(theme);
        request.outFile = parser.value(out);
        request.size = parser.value(size);
        return hestal::ui::renderScreenshot(ctx, request);
    }

    // Marks the database as held by the window: a restore from the command line waits for it.
    QLockFile held(hestal::backup::lockPath(paths.database()));
    held.setStaleLockTime(0);
    if (!held.tryLock(0))
        std::fprintf(stderr, "another process holds %s\n", qPrintable(held.fileName()));
    // A copy of the database when the newest is a day old, checked every hour, off the GUI thread.
    hestal::BackupSchedule backups(
        hestal::BackupSources{paths.database(), {paths.ruvanaStore(), paths.localStorage()}},
        paths.dataDir + QStringLiteral("/backups"), hestal::SystemClock::instance());
    ctx.backups = &backups;

    // Sign-in, downloads and the automatic sync, off the GUI thread.
    hestal::ui::SyncBackend backend(state, store, hestal::SystemClock::instance(), paths.database());
    ctx.backend = &backend;

    // Map tiles for every map of the window, kept under the data folder.
    hestal::ui::map::TileCacheConfig tiles;
    tiles.urlTemplate = hestal::ui::map::TileCache::configuredUrlTemplate();
    tiles.directory = paths.dataDir + QStringLiteral("/tiles");
    tiles.transport = [] { return std::make_unique<hestal::QtHttpTransport>(); };
    hestal::ui::map::TileCache tileCache(tiles);
    hestal::ui::map::setDefaultTileProvider(&tileCache);

    hestal::ui::MainWindow window(ctx);

    // Alerts become desktop notifications where the platform offers them; clicking one (or the
    // tray icon that carries them) brings the window forward.
    const std::unique_ptr<hestal::Notifier> notifier = hestal::ui::createDesktopNotifier([&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    ctx.generateAlerts = [&store, &notifier] {
        hestal::syncNotificationsToDb(store.db(), store.clock(), notifier.get());
    };
    // Heat detection from the collars' readings: a heat it detects is an alert at once.
    hestal::ui::HeatLiveRunner heat(paths.database(), hestal::SystemClock::instance(), {});
    heat.watch(collars);
    heat.setOnEventsChanged([&ctx] {
        try {
            ctx.generateAlerts();
        } catch (const hestal::Error &) {
            // The bell's own run tries again within a minute.
        }
    });
    ctx.heat = &heat;
    window.show();
    window.open(QStringLiteral("/"));

    // The quick check reads the whole file, too long to keep the window waiting; the start-up
    // purge and the automatic sync, which write, wait for it. A damaged file ends the run as any
    // start-up failure does.
    int failed = 0;
    const std::unique_ptr<QThread> check =
        hestal::startIntegrityCheck(paths.database(), &app, [&](const QString &failure) {
            if (!failure.isEmpty()) {
                window.hide();
                failed = startupFailure(hestal::StartupProblem::Damaged, failure);
                app.exit(failed);
                return;
            }
            db->executeScript(QStringLiteral("PRAGMA query_only = OFF"));
            hestal::runStartupPurge(paths);
            backups.start();
            backend.start();
            heat.start();
        });
    const auto joinCheck = qScopeGuard([&] { check->wait(); });
    const int code = app.exec();
    return failed ? failed : code;
}
