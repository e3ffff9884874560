/*
 * Serves map tiles from memory, a disk directory and an HTTP server. tile() answers from m_entries
 * at once and queues jobs for missing or stale tiles. Worker threads take jobs from a
 * mutex-guarded deque, read the file and its .meta sidecar, revalidate or download, write to disk,
 * and post each Outcome back to deliver() with a queued call. setVisible() reorders and prunes the
 * queue by what the maps show and trims memory; the destructor stops and joins the threads.
 */
#include "ui/kit/map/TileCache.h"

#include "core/util/BuildConfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace hestal::ui::map {

namespace {

// Tiles kept in memory besides those the maps show (each is 256 KiB decoded).
constexpr qsizetype kMemoryTiles = 160;
// Answers without any freshness header are fresh for a day.
constexpr qint64 kDefaultFreshMs = 24LL * 3600 * 1000;

struct Meta {
    qint64 expires = 0;
    QByteArray etag, lastModified;
};

QString metaPath(const QString &tilePath)
{
    return tilePath + QStringLiteral(".meta");
}

// A missing or unreadable sidecar gives expires 0 and no validators, so the tile counts as stale
// and is fetched without conditions.
Meta readMeta(const QString &tilePath)
{
    QFile f(metaPath(tilePath));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    return {qint64(o.value(QLatin1String("expires")).toDouble()),
            o.value(QLatin1String("etag")).toString().toUtf8(),
            o.value(QLatin1String("lastModified")).toString().toUtf8()};
}

// QSaveFile replaces the target only on commit, so a reader never sees half a record; if it cannot
// open, the write is skipped.
void writeMeta(const QString &tilePath, const Meta &m)
{
    QSaveFile f(metaPath(tilePath));
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("expires"), double(m.expires)},
                                      {QStringLiteral("etag"), QString::fromUtf8(m.etag)},
                                      {QStringLiteral("lastModified"), QString::fromUtf8(m.lastModified)}})
                .toJson(QJsonDocument::Compact));
    f.commit();
}

bool writeTile(const QString &path, const QByteArray &bytes)
{
    // Creates the z/x directories first; true only when every byte was written and committed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

} // namespace

struct TileCache::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stop = false;
};

TileCache::TileCache(TileCacheConfig config, QObject *parent)
    : TileProvider(parent), m_config(std::move(config)), m_shared(std::make_shared<Shared>())
{
    for (int i = 0; i < std::max(1, m_config.downloads); ++i) {
        QThread *thread = QThread::create([this, shared = m_shared, config = m_config] {
            // Each worker builds its own transport from the factory, so none is shared between
            // threads; without a factory every network step fails.
            const std::unique_ptr<HttpTransport> transport = config.transport ? config.transport() : nullptr;
            const auto failure = [](const TileKey &key) {
                Outcome o;
                o.key = key;
                o.failed = true;
                return o;
            };
            // Outcomes reach deliver() through a queued call, so m_entries is only touched on the
            // object's thread.
            const auto post = [this](const Outcome &outcome) {
                QMetaObject::invokeMethod(
                    this, [this, outcome] { deliver(outcome); }, Qt::QueuedConnection);
            };
            for (;;) {
                Job job;
                {
                    std::unique_lock lock(shared->mutex);
                    shared->wake.wait(lock, [&] { return shared->stop || !shared->queue.empty(); });
                    if (shared->stop)
                        return;
                    job = shared->queue.front();
                    shared->queue.pop_front();
                }
                const QString path = pathOf(job.key);
                // A fresh disk copy ends the job with a final Outcome; a stale one is shown at
                // once with final false, keeping the entry pending, then revalidated with its
                // stored validators.
                if (job.fromDisk && QFileInfo::exists(path)) {
                    const QImage image(path);
                    if (image.isNull()) {
                        // Not a picture (cut short, overwritten): thrown away and fetched again.
                        QFile::remove(path);
                        QFile::remove(metaPath(path));
                    } else {
                        const Meta meta = readMeta(path);
                        const bool fresh = meta.expires > config.clock->nowMs();
                        post({job.key, image, meta.expires, meta.etag, meta.lastModified, false, fresh});
                        if (fresh)
                            continue;
                        job.etag = meta.etag;
                        job.lastModified = meta.lastModified;
                    }
                }
                if (!transport) {
                    post(failure(job.key));
                    continue;
                }
                HttpRequest request;
                request.url = urlOf(job.key);
                request.timeoutMs = config.timeoutMs;
                request.headers.append({"User-Agent", userAgent()});
                if (!job.etag.isEmpty())
                    request.headers.append({"If-None-Match", job.etag});
                if (!job.lastModified.isEmpty())
                    request.headers.append({"If-Modified-Since", job.lastModified});
                const Result<HttpResponse> answer = transport->send(request);
                const qint64 now = config.clock->nowMs();
                if (!answer.ok()) {
                    post(failure(job.key));
                    continue;
                }
                const HttpResponse &r = answer.value();
                Meta meta{expiryOf(r, now), r.header("ETag"), r.header("Last-Modified")};
                // Validators the server left out are carried over; the sidecar is rewritten only
                // when a file exists, and the null image tells deliver() this was a revalidation.
                if (r.status == 304) {
                    meta.etag = meta.etag.isEmpty() ? job.etag : meta.etag;
                    meta.lastModified = meta.lastModified.isEmpty() ? job.lastModified : meta.lastModified;
                    if (QFileInfo::exists(path))
                        writeMeta(path, meta);
                    post({job.key, {}, meta.expires, meta.etag, meta.lastModified, false, true});
                    continue;
                }
                QImage image;
                // Only a 200 body is decoded; any other status, or a body that is not a picture,
                // counts as a failure.
                if (r.status == 200)
                    image.loadFromData(r.body);
                if (image.isNull()) {
                    post(failure(job.key));
                    continue;
                }
                // The sidecar follows only a written tile, but the image is posted even when the
                // disk write fails.
                if (writeTile(path, r.body))
                    writeMeta(path, meta);
                post({job.key, image, meta.expires, meta.etag, meta.lastModified, false, true});
            }
        });
        thread->setObjectName(QStringLiteral("tiles-%1").arg(i));
        thread->start();
        m_threads.append(thread);
    }
}

TileCache::~TileCache()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
        m_shared->queue.clear();
    }
    m_shared->wake.notify_all();
    // A download under way ends at its time-out at the latest.
    for (QThread *t : std::as_const(m_threads)) {
        t->wait();
        delete t;
    }
}

QString TileCache::pathOf(const TileKey &key) const
{
    // e.g. directory/5/17/10.png for z 5, x 17, y 10.
    return QStringLiteral("%1/%2/%3/%4.png").arg(m_config.directory).arg(key.z).arg(key.x).arg(key.y);
}

QUrl TileCache::urlOf(const TileKey &key) const
{
    QString url = m_config.urlTemplate;
    url.replace(QLatin1String("{z}"), QString::number(key.z))
        .replace(QLatin1String("{x}"), QString::number(key.x))
        .replace(QLatin1String("{y}"), QString::number(key.y));
    return QUrl(url);
}

qint64 TileCache::expiryOf(const HttpResponse &response, qint64 nowMs)
{
    // The first rule that applies wins: no-cache or no-store makes it stale now, then max-age in
    // seconds (max-age=600 gives now + 600000 ms), then the Expires date, else a day. The regex
    // wants max-age at the start or after a comma or space.
    const QByteArray control = response.header("Cache-Control").toLower();
    if (control.contains("no-cache") || control.contains("no-store"))
        return nowMs;
    static const QRegularExpression maxAge(QStringLiteral("(?:^|[,\\s])max-age\\s*=\\s*(\\d+)"));
    if (const QRegularExpressionMatch m = maxAge.match(QString::fromLatin1(control)); m.hasMatch())
        return nowMs + m.captured(1).toLongLong() * 1000;
    const QByteArray expires = response.header("Expires").trimmed();
    if (!expires.isEmpty()) {
        // HTTP dates: "Thu, 17 Dec 2026 01:00:00 GMT"; one that cannot be read is in the past.
        QDateTime t = QLocale::c().toDateTime(QString::fromLatin1(expires),
                                              QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        if (!t.isValid())
            return nowMs;
        t.setTimeZone(QTimeZone::utc());
        return t.toMSecsSinceEpoch();
    }
    return nowMs + kDefaultFreshMs;
}

QByteArray TileCache::userAgent()
{
    return QByteArray(build::packageName) + '/' + QByteArray(build::version) + " (" +
           QByteArray(build::productName) + ')';
}

QString TileCache::configuredUrlTemplate()
{
    const QString fromEnv = qEnvironmentVariable("HESTAL_TILE_URL");
    return fromEnv.isEmpty() ? QString::fromUtf8(build::tileUrlTemplate) : fromEnv;
}

void TileCache::enqueue(const Job &job)
{
    // Marked pending before queuing, so tile() does not queue the same key again; one waiting
    // worker is woken.
    m_entries[job.key].pending = true;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.push_back(job);
    }
    m_shared->wake.notify_one();
}

QImage TileCache::tile(const TileKey &key)
{
    const qint64 now = m_config.clock->nowMs();
    auto it = m_entries.find(key);
    // An unknown key gets an entry (created by enqueue) and a disk job, and nothing to draw yet.
    if (it == m_entries.end()) {
        enqueue(Job{key, true, {}, {}});
        return {};
    }
    Entry &e = *it;
    // After a failure a tile rests: with retryAfterMs 5000, a failure at 1000 is not retried
    // before 6000.
    const bool resting = e.failedAt >= 0 && now - e.failedAt < m_config.retryAfterMs;
    if (!e.pending && !resting) {
        // With no image yet the disk is tried again; a stale image in memory is revalidated over
        // the network and is still returned meanwhile.
        if (e.image.isNull())
            enqueue(Job{key, true, {}, {}});
        else if (e.expires <= now)
            enqueue({key, false, e.etag, e.lastModified});
    }
    return m_entries.value(key).image;
}

void TileCache::deliver(const Outcome &o)
{
    Entry &e = m_entries[o.key];
    // Only final outcomes clear pending; a stale disk copy leaves the entry pending for the
    // revalidation that follows.
    if (o.final)
        e.pending = false;
    if (o.failed) {
        e.failedAt = m_config.clock->nowMs();
        return;
    }
    e.failedAt = -1;
    e.etag = o.etag;
    e.lastModified = o.lastModified;
    e.expires = o.expires;
    if (o.image.isNull()) {
        // Revalidated: not checked again for a while, even when the server says "stale at once".
        e.expires = std::max(o.expires, m_config.clock->nowMs() + m_config.recheckAfterMs);
        return;
    }
    e.image = o.image;
    Q_EMIT tileArrived(o.key);
}

void TileCache::setVisible(const QObject *viewer, const QList<TileKey> &keys)
{
    if (keys.isEmpty())
        m_visible.remove(viewer);
    else
        m_visible.insert(viewer, keys);
    // The wanted tiles, in the order the maps list them (nearest their middle first).
    QHash<TileKey, int> rank;
    // Each key ranks by its lowest index in any viewer's list: index 2 in one list and 0 in
    // another gives rank 0. The stable sort below keeps queue order within a rank.
    for (const QList<TileKey> &list : std::as_const(m_visible))
        for (int i = 0; i < list.size(); ++i)
            if (!rank.contains(list[i]) || rank[list[i]] > i)
                rank.insert(list[i], i);
    QList<TileKey> dropped;
    {
        std::lock_guard lock(m_shared->mutex);
        std::deque<Job> kept;
        for (const Job &job : m_shared->queue) {
            if (rank.contains(job.key))
                kept.push_back(job);
            else
                dropped.append(job.key);
        }
        std::stable_sort(kept.begin(), kept.end(), [&rank](const Job &a, const Job &b) {
            return rank.value(a.key) < rank.value(b.key);
        });
        m_shared->queue.swap(kept);
    }
    // Dropped keys are no longer pending, so a later tile() call can queue them again.
    for (const TileKey &k : dropped)
        m_entries[k].pending = false;
    // Trimming starts only beyond the visible tiles plus 160, then removes every entry neither
    // pending nor visible: with 40 visible and 210 entries, all others outside those 40 go unless
    // pending.
    if (m_entries.size() > rank.size() + kMemoryTiles)
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = !it->pending && !rank.contains(it.key()) ? m_entries.erase(it) : std::next(it);
}

} // namespace hestal::ui::map
