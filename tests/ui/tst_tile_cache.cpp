// Tiles through the HTTP layer with a disk cache, against a small tile server on loopback:
// what is stored where, what is asked again and when, and what a failing server leaves.
#include "core/net/QtHttpTransport.h"
#include "core/util/Clock.h"
#include "ui/kit/map/TileCache.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace hestal;
using namespace hestal::ui::map;
using namespace Qt::StringLiterals;

namespace {

// Encodes a kTileSize square filled with one colour as PNG bytes. Each test gives each reply or
// stored file its own colour, so one pixel of a shown or stored image tells where that image came
// from.
QByteArray png(QColor color)
{
    QImage img(kTileSize, kTileSize, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A loopback tile server: answers each GET through `answer`, after `holdMs`, and keeps the
// requests it saw and how many were open at once.
class TileServer : public QObject {
public:
    // The status, body and extra header lines the server sends. Content-Length is not listed here
    // because the server always adds it itself.
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    struct Request {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;
    };
    // The default is a green 200 with no Cache-Control or Expires header. A test replaces it when
    // it needs another answer; the server calls it only when a reply is due, so a test can also
    // swap it between requests.
    std::function<Reply(const Request &)> answer = [](const Request &) {
        return Reply{200, png(Qt::green), {}};
    };
    // How long the server waits before each reply, which keeps requests open long enough for them
    // to overlap.
    int holdMs = 0;
    QList<Request> requests;
    // open counts requests that have been read but not yet answered, and maxOpen is the highest
    // value open has reached.
    int open = 0, maxOpen = 0;

    TileServer()
    {
        // Every accepted socket gets its own readyRead handler and stays open after a reply, so
        // one connection can carry several requests in turn.
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        });
        // With no port given, listen() picks a free one; urlTemplate reads it back from
        // serverPort().
        m_server.listen(QHostAddress::LocalHost);
    }
    QString urlTemplate() const
    {
        return u"http://127.0.0.1:%1/t/{z}/{x}/{y}.png"_s.arg(m_server.serverPort());
    }
    // After close, new connections are refused, which is how the tests get a server that is down.
    void close() { m_server.close(); }

private:
    // Bytes are gathered per socket until the blank line that ends the headers; a GET carries no
    // body to wait for.
    void read(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        // No header terminator yet, so keep the partial request buffered until more bytes arrive.
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting on '\n' leaves a '\r' at the end of each line, and trimmed() removes it. The
        // request line "GET /t/7/63/50.png HTTP/1.1" yields its path as the second space-separated
        // word.
        const QList<QByteArray> lines = buf.left(end).split('\n');
        // The headers and the 4-byte "\r\n\r\n" are dropped so that a next request on the same
        // connection starts at the front of the buffer.
        buf.remove(0, end + 4);
        Request r;
        r.path = lines.value(0).split(' ').value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // colon > 0 skips lines that have no header name. Names are lower-cased so tests look
            // up "user-agent" or "if-none-match" whatever case the client used.
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        requests.append(r);
        // open goes up when a request arrives and down when its reply is written, so maxOpen is
        // the largest number of requests the server held at the same moment.
        maxOpen = std::max(maxOpen, ++open);
        // The request is captured by value, and the reply is built only when the timer fires,
        // after holdMs.
        QTimer::singleShot(holdMs, s, [this, s, r] {
            const Reply reply = answer(r);
            // The reason phrase is just "X". Content-Length is always sent, which is 0 for an
            // empty 304 body, so the client knows where each reply ends on a kept-alive
            // connection.
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) +
                             " X\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            for (const auto &[k, v] : reply.headers)
                out += k + ": " + v + "\r\n";
            s->write(out + "\r\n" + reply.body);
            --open;
        });
    }
    QTcpServer m_server;
    // Partial request bytes for each connected socket, keyed by that socket.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// The clock is fixed at 2026-03-01 08:00 UTC and moves only through advanceMs. freshness() uses
// the same instant, and its Expires date is one hour later.
struct Fixture {
    QTemporaryDir dir;
    TileServer server;
    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc())};

    // Each call builds a new TileCache on the same folder, the way the next start of the program
    // would. downloads is the number of simultaneous fetches the concurrency tests check. The
    // transport is given as a factory, not as an object.
    std::unique_ptr<TileCache> cache(int downloads = 2)
    {
        TileCacheConfig c;
        c.urlTemplate = server.urlTemplate();
        c.directory = dir.filePath(u"tiles"_s);
        c.transport = [] { return std::make_unique<QtHttpTransport>(); };
        c.clock = &clock;
        c.downloads = downloads;
        c.timeoutMs = 5000;
        return std::make_unique<TileCache>(c);
    }
    QString path(const TileKey &k) const
    {
        // This is the on-disk layout tiles/z/x/y.png. Tests write here to seed the cache and read
        // here to check what it stored; the metadata sits beside it under path + ".meta".
        return dir.filePath(u"tiles/%1/%2/%3.png"_s.arg(k.z).arg(k.x).arg(k.y));
    }
};

// Asks for a tile until it is there (the first asks start its loading).
QImage awaitTile(TileCache &cache, const TileKey &key)
{
    // wait(100) returns early on any arrival, not only this key's, so the loop asks again each
    // time. Fifty rounds give about 5 s, the cache's timeoutMs, after which a null image is
    // returned.
    QSignalSpy arrived(&cache, &TileProvider::tileArrived);
    QImage img = cache.tile(key);
    for (int i = 0; img.isNull() && i < 50; ++i) {
        arrived.wait(100);
        img = cache.tile(key);
    }
    return img;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the z/x folders first. A failing QVERIFY here returns only from this helper, not
    // from the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestTileCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fetchedOnceThenDrawnFromDisk()
    {
        Fixture f;
        f.server.answer = [](const TileServer::Request &) {
            return TileServer::Reply{200, png(Qt::green), {{"Cache-Control", "max-age=3600"}}};
        };
        const TileKey key{7, 63, 50};
        {
            // The cache is destroyed at the end of this block, so the second cache below can rely
            // only on what was written to disk.
            auto cache = f.cache();
            QCOMPARE(cache->tile(key), QImage()); // not at hand yet: the map draws its grid
            const QImage img = awaitTile(*cache, key);
            QVERIFY(!img.isNull());
            QCOMPARE(img.pixelColor(10, 10), QColor(Qt::green));
        }
        // One request for one tile: the waiting asks inside awaitTile did not each start a
        // download.
        QCOMPARE(f.server.requests.size(), 1);
        QCOMPARE(f.server.requests[0].path, QByteArray("/t/7/63/50.png"));
        const QByteArray agent = f.server.requests[0].headers.value("user-agent");
        QVERIFY2(agent.startsWith("hestal-desktop/") && agent.contains("Hestal Desktop"), agent.constData());
        // The stored file must be a readable green image at the expected path, not just a tile
        // held in memory.
        QVERIFY(QImage(f.path(key)).pixelColor(0, 0) == QColor(Qt::green));

        // A new cache on the same folder (the next start) draws it without asking the server.
        auto again = f.cache();
        // Cache-Control max-age=3600 on the first reply keeps the stored tile fresh at the
        // unchanged clock, so the request count stays 1.
        QVERIFY(!awaitTile(*again, key).isNull());
        QCOMPARE(f.server.requests.size(), 1);
    }

    void staleTileDrawnWhileRevalidated_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QColor>("after");
        QTest::newRow("not modified") << 304 << QColor(Qt::blue);
        QTest::newRow("replaced") << 200 << QColor(Qt::red);
    }
    void staleTileDrawnWhileRevalidated()
    {
        QFETCH(int, status);
        QFETCH(QColor, after);
        Fixture f;
        const TileKey key{12, 2046, 1600};
        writeFile(f.path(key), png(Qt::blue));
        // Stored an hour ago with ten minutes of freshness.
        writeFile(f.path(key) + u".meta"_s, "{\"expires\":" + QByteArray::number(f.clock.nowMs() - 3000000) +
                                                ",\"etag\":\"\\\"v1\\\"\"}");
        // Both variants send max-age=600 and a new ETag. A 304 has an empty body, meaning keep the
        // stored picture; a 200 brings a red one.
        f.server.answer = [status](const TileServer::Request &) {
            return TileServer::Reply{status,
                                     status == 200 ? png(Qt::red) : QByteArray(),
                                     {{"Cache-Control", "max-age=600"}, {"ETag", "\"v2\""}}};
        };
        auto cache = f.cache();
        QSignalSpy arrived(cache.get(), &TileProvider::tileArrived);
        const QImage stale = awaitTile(*cache, key);
        // The stale blue tile is shown at once while revalidation runs, rather than leaving the
        // grid.
        QCOMPARE(stale.pixelColor(0, 0), QColor(Qt::blue));
        QTRY_COMPARE(f.server.requests.size(), 1);
        QCOMPARE(f.server.requests[0].headers.value("if-none-match"), QByteArray("\"v1\""));
        // After a 304 the blue tile stays, on screen and on disk. After a 200 the red one replaces
        // it in both places.
        QTRY_COMPARE(cache->tile(key).pixelColor(0, 0), after);
        QCOMPARE(QImage(f.path(key)).pixelColor(0, 0), after);
        // Fresh again for ten minutes: asking does not reach the server.
        f.clock.advanceMs(5 * 60 * 1000);
        (void)cache->tile(key);
        auto next = f.cache();
        QVERIFY(!awaitTile(*next, key).isNull());
        QTest::qWait(50);
        QCOMPARE(f.server.requests.size(), 1);
    }

    // A stored tile that is not a picture is thrown away and fetched again; with the server down
    // it is gone all the same, so it is not read again at every start.
    void corruptedCachedTileFetchedAgain_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::newRow("server up") << true;
        QTest::newRow("server down") << false;
    }
    void corruptedCachedTileFetchedAgain()
    {
        QFETCH(bool, serverUp);
        Fixture f;
        // Closing before the cache exists makes every fetch meet a refused connection.
        if (!serverUp)
            f.server.close();
        const TileKey key{9, 256, 200};
        // The bytes start with the PNG signature but cannot be decoded into an image.
        writeFile(f.path(key), "\x89PNG\r\n\x1a\n cut short");
        auto cache = f.cache();
        if (serverUp) {
            const QImage img = awaitTile(*cache, key);
            QCOMPARE(img.pixelColor(0, 0), QColor(Qt::green));
            QCOMPARE(f.server.requests.size(), 1);
            // The unreadable file on disk was replaced by the decodable green tile.
            QVERIFY(!QImage(f.path(key)).isNull());
        } else {
            QVERIFY(cache->tile(key).isNull());
            // Even with nothing to replace it, the unreadable file is deleted, and the tile stays
            // empty after that.
            QTRY_VERIFY(!QFileInfo::exists(f.path(key)));
            QVERIFY(cache->tile(key).isNull());
        }
    }

    // A server that is down or answers garbage leaves no tile (the grid stays) and is not asked
    // again before the retry time.
    void failingServerLeftAlone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 503 << QByteArray("busy");
        QTest::newRow("not an image") << 200 << QByteArray("<html>oops</html>");
    }
    void failingServerLeftAlone()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Fixture f;
        // status and body are captured by reference, and they live until the test returns.
        f.server.answer = [&](const TileServer::Request &) { return TileServer::Reply{status, body, {}}; };
        const TileKey key{5, 15, 12};
        auto cache = f.cache();
        QVERIFY(cache->tile(key).isNull());
        QTRY_COMPARE(f.server.requests.size(), 1);
        // Five asks 20 ms apart at an unchanged clock must not start new requests and must not
        // leave a file behind.
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(20);
            QVERIFY(cache->tile(key).isNull());
        }
        QCOMPARE(f.server.requests.size(), 1);
        QVERIFY(!QFileInfo::exists(f.path(key)));
        // 31 s on the cache's clock is past the wait before a retry. The answer is also switched
        // to a good tile, so the next ask fetches again and succeeds.
        f.clock.advanceMs(31000);
        f.server.answer = [](const TileServer::Request &) {
            return TileServer::Reply{200, png(Qt::green), {}};
        };
        QVERIFY(!awaitTile(*cache, key).isNull());
        // Exactly two requests: the one that failed and the one retry.
        QCOMPARE(f.server.requests.size(), 2);
    }

    void serverGone()
    {
        Fixture f;
        f.server.close();
        auto cache = f.cache();
        const TileKey key{5, 15, 12};
        // With nothing listening, asks return a null image and keep doing so 200 ms later, with no
        // tile appearing.
        QVERIFY(cache->tile(key).isNull());
        QTest::qWait(200);
        QVERIFY(cache->tile(key).isNull());
    }

    void atMostTwoDownloadsAtOnce()
    {
        Fixture f;
        f.server.holdMs = 300; // long enough for both threads to be waiting at once, even on a busy machine
        auto cache = f.cache();
        QList<TileKey> keys;
        // Six keys along one row at zoom 4, all marked visible and all asked for.
        for (int x = 0; x < 6; ++x)
            keys.append({4, x, 5});
        cache->setVisible(this, keys);
        for (const TileKey &k : keys)
            (void)cache->tile(k);
        QTRY_COMPARE(f.server.requests.size(), 6);
        QTRY_COMPARE(f.server.open, 0);
        // Exactly 2 shows both that the limit held and that two downloads really ran at the same
        // time.
        QCOMPARE(f.server.maxOpen, 2);
    }

    void onlyTilesStillShownAreFetched()
    {
        Fixture f;
        f.server.holdMs = 400; // the first tile is still on its way when the map moves
        // One download at a time, so the order of requests shows the order the cache picks waiting
        // tiles in.
        auto cache = f.cache(1);
        const TileKey a{6, 1, 1}, b{6, 2, 1}, c{6, 3, 1}, d{6, 4, 1};
        cache->setVisible(this, {a, b, c, d});
        for (const TileKey &k : {a, b, c, d})
            (void)cache->tile(k);
        QTRY_COMPARE(f.server.requests.size(), 1); // a is on its way; b, c, d wait
        // The map moved: b is gone, d is now nearest the middle.
        cache->setVisible(this, {d, a, c});
        QTRY_COMPARE(f.server.requests.size(), 3);
        QTRY_COMPARE(f.server.open, 0);
        QTest::qWait(50);
        QList<QByteArray> paths;
        for (const auto &r : f.server.requests)
            paths.append(r.path);
        // a was already under way; after that the cache follows the new visible order, d then c,
        // and b is never fetched. qWait(50) gives any late request for b time to show up.
        QCOMPARE(paths, (QList<QByteArray>{"/t/6/1/1.png", "/t/6/4/1.png", "/t/6/3/1.png"}));
    }

    void freshness_data()
    {
        QTest::addColumn<QByteArray>("cacheControl");
        QTest::addColumn<QByteArray>("expires");
        QTest::addColumn<qint64>("freshForMs");
        // 09:00 GMT on the fixture's day, one hour after its 08:00.
        const QByteArray inOneHour = "Sun, 01 Mar 2026 09:00:00 GMT";
        // max-age=600 gives 600,000 ms, even among other directives. max-age beats Expires, 60,000
        // instead of 3,600,000. An unreadable Expires or no-cache gives 0, stale at once. No
        // header at all gives a day, 86,400,000 ms.
        QTest::newRow("max-age") << QByteArray("max-age=600") << QByteArray() << qint64(600000);
        QTest::newRow("max-age among others")
            << QByteArray("public, max-age=86400, stale-while-revalidate=60") << QByteArray()
            << qint64(86400000);
        QTest::newRow("max-age wins over Expires") << QByteArray("max-age=60") << inOneHour << qint64(60000);
        QTest::newRow("Expires") << QByteArray() << inOneHour << qint64(3600000);
        QTest::newRow("Expires unreadable") << QByteArray() << QByteArray("0") << qint64(0);
        QTest::newRow("no-cache") << QByteArray("no-cache") << inOneHour << qint64(0);
        QTest::newRow("nothing said: a day") << QByteArray() << QByteArray() << qint64(86400000);
    }
    void freshness()
    {
        QFETCH(QByteArray, cacheControl);
        QFETCH(QByteArray, expires);
        QFETCH(qint64, freshForMs);
        // The same instant as Fixture's clock, so inOneHour is exactly 3,600,000 ms ahead.
        const qint64 now = QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        HttpResponse r;
        r.status = 200;
        // The two header names are spelled in different cases; every row passes only if expiryOf
        // finds both spellings.
        if (!cacheControl.isEmpty())
            r.headers.append({"cache-control", cacheControl});
        if (!expires.isEmpty())
            r.headers.append({"Expires", expires});
        // expiryOf returns an absolute time in ms since the epoch, so subtracting now leaves the
        // freshness window.
        QCOMPARE(TileCache::expiryOf(r, now) - now, freshForMs);
    }
};

QTEST_MAIN(TestTileCache)
#include "tst_tile_cache.moc"
