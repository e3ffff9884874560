// Start-up cost of the window against a bare Qt Widgets window (a label and a button) built with
// the same flags: time from process start to the first painted frame, peak resident memory
// once the dashboard shows on a herd of 10,000 animals and 100,000 milk records, and the time a
// language switch takes to re-translate the shell, and what the start-up integrity check of
// hestal.db costs on that herd. Each figure is the median of several runs.
// The benchmark starts itself as a child process for each measurement.
#include "ChildProcess.h"
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/host/Startup.h"
#include "core/i18n/LanguageState.h"
#include "core/reproduction/AlertGenerator.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/UiContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hestal;

namespace {

// Prints "painted" on the first paint of the watched widget.
class FirstPaint : public QObject {
public:
    // Acts only on the first Paint event; m_done keeps later paints silent, and events always pass
    // through unfiltered. The parent stamps the "painted" line when it arrives, so the fflush
    // matters: without it, the line could wait in the pipe buffer and the figure would come out
    // late.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("painted\n");
            std::fflush(stdout);
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool m_done = false;
};

// Runs the event loop for ms milliseconds in slices of up to 10 ms, so queued paints, timers and
// posted events are handled.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Baseline child: one label and one button in a 1280×800 window. It prints "painted" on the first
// paint and then its peak RSS after 300 ms of event handling.
int runBare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    auto *layout = new QVBoxLayout(&w);
    layout->addWidget(new QLabel(QStringLiteral("Hestal"), &w));
    layout->addWidget(new QPushButton(QStringLiteral("OK"), &w));
    FirstPaint watcher;
    w.installEventFilter(&watcher);
    w.resize(1280, 800);
    w.show();
    settle(300);
    std::printf("rss %ld\n", bench::peakRssKb());
    return 0;
}

// Shell child: builds the application context the way the window does at start-up, reports the
// start screen's first paint, opens the dashboard, prints peak RSS, then times ten language
// switches.
int runShell(int argc, char **argv, const QString &dataDir)
{
    QApplication app(argc, argv);
    AppPaths paths{dataDir};
    // As the window starts: the integrity check of the file runs on a worker after the first frame.
    std::unique_ptr<Database> db = openLocalDatabase(paths, 0, IntegrityCheck::Deferred);
    LocalStorage storage(paths.localStorage());
    NullSecretStore secrets;
    AppState state(storage, secrets, QStringLiteral("https://api-qa.mevra.dz/api/v1"));
    LanguageState lang(state);
    RecordStore store(*db, SystemClock::instance());
    ui::UiContext ctx{state,
                      lang,
                      store,
                      SystemClock::instance(),
                      storage,
                      paths,
                      QStringLiteral("https://api-qa.mevra.dz/api/v1"),
                      nullptr,
                      {},
                      {}};
    // The alert hook runs the generator against the same store and clock the screens use.
    ctx.generateAlerts = [&store] { syncNotificationsToDb(store.db(), store.clock(), nullptr); };
    ui::MainWindow w(ctx);
    FirstPaint watcher;
    w.show();
    w.open(QStringLiteral("/"));
    // The filter goes on the start screen rather than the window, and it is installed before
    // settle runs the event loop, so the first paint caught is that screen's.
    if (QWidget *start = w.findChild<QWidget *>(QStringLiteral("startScreen")))
        start->installEventFilter(&watcher);
    settle(200);
    // The dashboard, as after the start screen, with the bell's first generator run.
    w.markRestored();
    w.open(QStringLiteral("/dashboard"));
    settle(400);
    // Peak RSS is read only after the dashboard has had 400 ms to load, so the herd's data counts.
    std::printf("rss %ld\n", bench::peakRssKb());
    std::vector<double> switches;
    // Switches alternate ar, fr, ar and so on. Each timing includes one processEvents, so queued
    // re-translation counts. The median of ten sorted values is element 5.
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        state.setLanguage(i % 2 == 0 ? QStringLiteral("ar") : QStringLiteral("fr"));
        QApplication::processEvents();
        switches.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(switches.begin(), switches.end());
    std::printf("switch %.2f\n", switches[switches.size() / 2]);
    return 0;
}

// Seeds one farm and 10,000 animals with ten milk records each, dated 2024-02-01 to 2024-02-10,
// for 100,000 milk rows, all in one transaction. Tag numbers are padded to six digits, so animal
// 42 gets "000042", and its fourth milk id is "m42-3".
void seedHerd(const QString &dataDir)
{
    AppPaths paths{dataDir};
    std::unique_ptr<Database> db = openLocalDatabase(paths);
    db->transaction([&] {
        db->execute(QStringLiteral("INSERT INTO elevages(id, name, created_at, updated_at) VALUES "
                                   "('farm', 'Ferme', '2024-01-01', '2024-01-01')"));
        const QString animal = QStringLiteral(
            "INSERT INTO animals(id, name, boucle_number, sex, status, elevage_id, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, 'femelle', 'active', 'farm', '2024-01-01', '2024-01-01')");
        const QString milk =
            QStringLiteral("INSERT INTO milk_productions(id, animal_id, quantity, date, session, "
                           "created_at) VALUES (?1, ?2, 12.5, ?3, 'matin', '2024-01-01')");
        for (int a = 0; a < 10000; ++a) {
            const QString id = QStringLiteral("a%1").arg(a);
            db->execute(animal, {id, QStringLiteral("Vache %1").arg(a),
                                 QStringLiteral("%1").arg(a, 6, 10, QLatin1Char('0'))});
            for (int m = 0; m < 10; ++m)
                db->execute(milk, {QStringLiteral("m%1-%2").arg(a).arg(m), id,
                                   QStringLiteral("2024-02-%1").arg(m + 1, 2, 10, QLatin1Char('0'))});
        }
    });
}

// A value of -1 means the child never reported the figure; it then goes into the medians as -1.
struct ChildFigures {
    double paintedMs = -1;
    long rssKb = -1;
    double switchMs = -1;
};

// Starts this same executable as "--child mode dir" and times from just before the start to the
// "painted" line, so process creation and Qt start-up count. The loop reads while the child runs
// or lines remain buffered, and it gives up after 10 s without output.
ChildFigures runChild(const QString &mode, const QString &dataDir)
{
    ChildFigures out;
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, dataDir});
    while (p.state() != QProcess::NotRunning || p.canReadLine()) {
        if (!p.canReadLine() && !p.waitForReadyRead(10000))
            break;
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            if (line == "painted")
                out.paintedMs = double(t.nsecsElapsed()) / 1e6;
            else if (line.startsWith("rss "))
                out.rssKb = line.mid(4).toLong();
            else if (line.startsWith("switch "))
                out.switchMs = line.mid(7).toDouble();
        }
    }
    p.waitForFinished(30000);
    return out;
}

// Sorts a copy and returns the upper middle element: four values give index 2. An empty vector
// gives -1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Child path: the offscreen platform is used unless one is already set. argv[2] chooses the
    // mode and argv[3] the data folder, which is empty when absent.
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        qputenv("QT_QPA_PLATFORM",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        if (qstrcmp(argv[2], "bare") == 0)
            return runBare(argc, argv);
        return runShell(argc, argv, QString::fromLocal8Bit(argc >= 4 ? argv[3] : ""));
    }
    // Parent path: seeds the herd, times five integrity checks on the file, then runs five
    // alternating bare and shell children and prints medians.
    QCoreApplication app(argc, argv);
    test::TempDataDir dir;
    std::printf("seeding 10,000 animals and 100,000 milk records...\n");
    seedHerd(dir.path());
    std::vector<double> checkMs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        checkDatabaseIntegrity(dir.paths().database());
        checkMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const int runs = 5;
    std::vector<double> bareMs, shellMs, switchMs;
    std::vector<double> bareRss, shellRss;
    for (int i = 0; i < runs; ++i) {
        const ChildFigures bare = runChild(QStringLiteral("bare"), {});
        const ChildFigures shell = runChild(QStringLiteral("shell"), dir.path());
        bareMs.push_back(bare.paintedMs);
        shellMs.push_back(shell.paintedMs);
        bareRss.push_back(double(bare.rssKb));
        shellRss.push_back(double(shell.rssKb));
        switchMs.push_back(shell.switchMs);
    }
    // Ratios compare the shell with the bare window; for example, 100 ms bare and 180 ms shell
    // print 1.80x. RSS values are in kB and are divided by 1024 for MB.
    const double b = median(bareMs), s = median(shellMs), br = median(bareRss), sr = median(shellRss);
    std::printf("first painted frame: bare window %.1f ms, start screen %.1f ms (%.2fx; target <= 2x)\n", b,
                s, s / b);
    std::printf("peak RSS: bare window %.1f MB, dashboard on the big herd %.1f MB (%.2fx; target <= 2.5x)\n",
                br / 1024, sr / 1024, sr / br);
    std::printf("language switch (fr <-> ar, whole shell re-translated): %.2f ms\n", median(switchMs));
    std::printf("start-up integrity check (quick_check) of the big herd's %.1f MB file: %.1f ms\n",
                double(QFileInfo(dir.paths().database()).size()) / (1024 * 1024), median(checkMs));
    return 0;
}
