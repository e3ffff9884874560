/*
 * Runs the window's network work off the GUI thread. Each one-shot call (sign-in, download, health
 * check, conflict resolution) hands a worker to m_async with copies of its inputs. The worker
 * opens its own database connection or scratch state, and the outcome is applied in a callback on
 * the GUI thread. Automatic runs go through the controller built in the constructor, which drives
 * m_runner, while conflict listing reads the window's own connection directly.
 */
#include "ui/shell/SyncBackend.h"

#include "core/db/EntityTypes.h"
#include "core/db/RecordStore.h"
#include "core/host/Startup.h"
#include "core/net/NetworkStatus.h"
#include "core/net/QtHttpTransport.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "core/sync/ApiClient.h"
#include "core/sync/AutoSyncController.h"
#include "core/sync/SyncEngine.h"
#include "core/sync/SyncRunner.h"
#include "core/util/Error.h"

#include <QTemporaryDir>
#include <QTimer>
#include <array>

namespace hestal::ui {

namespace {
// What a sign-in stored, carried back to the GUI thread.
struct SignedIn {
    QString apiUrl, token, userName;
    QJsonObject profile;
};
} // namespace

// m_runner is built from m_path rather than databasePath, which has been moved from; this relies
// on m_path being declared before m_runner.
SyncBackend::SyncBackend(AppState &state, RecordStore &store, const Clock &clock, QString databasePath,
                         QObject *parent)
    : QObject(parent), m_state(state), m_store(store), m_clock(clock), m_path(std::move(databasePath)),
      m_network(std::make_unique<NetworkStatus>()),
      m_runner(std::make_unique<ThreadedSyncRunner>(m_path, clock))
{
    m_controller = std::make_unique<AutoSyncController>(
        state, *m_runner,
        [this] {
            // The count for sync is queued changes plus open conflicts: 4 queued and 2 conflicts
            // give 6.
            return m_store.sync.count() + SyncEngine(m_store.db(), m_clock, nullptr).getConflictCount();
        },
        clock);
}

SyncBackend::~SyncBackend() = default;

void SyncBackend::start()
{
    // The online flag is set before the controller starts, so its first decisions see the current
    // network state.
    m_state.setOnline(m_network->isOnline());
    m_controller->start(m_network.get());
}

void SyncBackend::signIn(const QString &baseUrl, const QString &phone, const QString &password, Done done)
{
    m_async.run(
        this,
        [baseUrl, phone, password]() -> Result<SignedIn> {
            // The sign-in rules run against a scratch state on this thread; the window's state
            // is only touched back on the GUI thread.
            QTemporaryDir scratch;
            // The scratch folder is removed when the worker returns; only the copied values leave
            // it.
            LocalStorage storage(scratch.filePath(QStringLiteral("storage.json")));
            MemorySecretStore secrets;
            AppState state(storage, secrets, baseUrl);
            QtHttpTransport http;
            const Result<SignInResult> signedIn = hestal::signIn(http, state, baseUrl, phone, password);
            // On failure only the error comes back, and the window's state stays unchanged.
            if (!signedIn.ok())
                return signedIn.error();
            return SignedIn{state.apiUrl(), state.token(), state.userName(),
                            QJsonObject{{QStringLiteral("email"), state.email()},
                                        {QStringLiteral("phoneNumber"), state.phoneNumber()},
                                        {QStringLiteral("role"), state.role()},
                                        {QStringLiteral("status"), state.status()}}};
        },
        [this, done](const Result<SignedIn> &outcome) {
            if (!outcome.ok()) {
                done(outcome.error());
                return;
            }
            const SignedIn &out = outcome.value();
            // Copied into the window's state on the GUI thread, and only on success; done is
            // called after all five setters.
            m_state.setApiUrl(out.apiUrl);
            m_state.setToken(out.token);
            m_state.setUserName(out.userName);
            m_state.setUserProfile(out.profile);
            m_state.setLastApiUrl(out.apiUrl);
            done({});
        });
}

namespace {
// Rows per synchronised table, read on the window's connection while a download runs (the
// database is in WAL mode, so reading never waits on the writer).
std::array<qint64, kEntityTypes.size()> tableCounts(RecordStore &store)
{
    std::array<qint64, kEntityTypes.size()> counts{};
    for (size_t i = 0; i < kEntityTypes.size(); ++i) {
        try {
            counts[i] =
                store.db()
                    .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(kEntityTypes[i].table))
                    .toLongLong();
        } catch (const Error &) {
            // A table that cannot be counted reads as 0, so one failure does not stop the progress
            // report.
            counts[i] = 0;
        }
    }
    return counts;
}
} // namespace

void SyncBackend::pull(const QString &baseUrl, const QString &token, Progress progress, RunDone done)
{
    // Progress: the entity type whose table grew last and the records received so far.
    QTimer *watch = nullptr;
    if (progress) {
        watch = new QTimer(this);
        watch->setInterval(300);
        const auto start = tableCounts(m_store);
        // Shared so that every copy of the timer slot updates the same previous counts.
        auto last = std::make_shared<std::array<qint64, kEntityTypes.size()>>(start);
        connect(watch, &QTimer::timeout, this, [this, start, last, progress] {
            const auto now = tableCounts(m_store);
            qint64 received = 0;
            int grown = -1;
            for (size_t i = 0; i < now.size(); ++i) {
                // Growth is measured from the counts at the start and clamped per table, so a
                // table that shrank subtracts nothing: start {10, 0} and now {15, 3} give 8
                // received.
                received += qMax<qint64>(0, now[i] - start[i]);
                if (now[i] != (*last)[i])
                    grown = int(i);
            }
            *last = now;
            // When no table changed since the last tick, no progress is reported.
            if (grown >= 0)
                progress(QString::fromLatin1(kEntityTypes[size_t(grown)].name), int(received));
        });
        watch->start();
    }
    // done is wrapped so the watch timer is released whatever the outcome.
    done = [watch, done](const Result<QList<Error>> &outcome) {
        if (watch)
            watch->deleteLater();
        done(outcome);
    };
    const QString deviceId =
        m_state.deviceId().isEmpty() ? QStringLiteral("manual-pull") : m_state.deviceId();
    PayloadContext context;
    context.userId = m_state.userId();
    const QString path = m_path;
    const Clock &clock = m_clock;
    m_async.run(
        this,
        [path, &clock, baseUrl, token, deviceId, context] {
            // The run reports failed pulls and pushes in its result rather than raising them.
            auto db = Database::open(path, localDatabaseOptions());
            QtHttpTransport http;
            return SyncEngine(*db, clock, &http, context)
                .runSyncCycle(ApiClient::normalizeBaseUrl(baseUrl), token, deviceId)
                .failures;
        },
        [done](const Result<QList<Error>> &outcome) { done(outcome); });
}

void SyncBackend::checkHealth(const QString &baseUrl, int, std::function<void(bool)> done)
{
    m_async.run(
        this,
        [baseUrl] {
            QtHttpTransport http;
            return ApiClient(http, ApiClient::normalizeBaseUrl(baseUrl)).health();
        },
        [done](const Result<bool> &ok) { done(ok.ok() && ok.value()); });
}

void SyncBackend::syncNow()
{
    m_controller->runNow();
}

void SyncBackend::refreshSyncCount()
{
    m_controller->refreshCount();
}

bool SyncBackend::syncRunning() const
{
    // Busy when either the controller's runner or any engine run is in progress.
    return m_runner->busy() || SyncEngine::runInProgress();
}

QJsonArray SyncBackend::conflicts()
{
    // Runs on the caller's thread against the window's connection.
    return SyncEngine(m_store.db(), m_clock, nullptr).getConflicts();
}

int SyncBackend::conflictCount()
{
    return SyncEngine(m_store.db(), m_clock, nullptr).getConflictCount();
}

void SyncBackend::resolveConflict(const QString &entityType, const QString &entityId,
                                  const QString &resolution, Done done)
{
    const QString path = m_path;
    const Clock &clock = m_clock;
    // Address and token are read now, on the GUI thread, and passed by value to the worker.
    const QString apiUrl = m_state.apiUrl();
    const QString token = m_state.token();
    m_async.run(
        this,
        [path, &clock, entityType, entityId, resolution, apiUrl, token] {
            auto db = Database::open(path, localDatabaseOptions());
            QtHttpTransport http;
            SyncEngine(*db, clock, &http).resolveConflict(entityType, entityId, resolution, apiUrl, token);
        },
        [done](const Result<void> &outcome) { done(outcome); });
}

} // namespace hestal::ui
