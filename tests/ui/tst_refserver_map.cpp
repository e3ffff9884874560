// The demo server's map services: generated tiles (and the tile cache fed by them) and the
// place search's answers from the gazetteer.
#include "RefServerProcess.h"
#include "core/net/QtHttpTransport.h"
#include "ui/kit/map/TileCache.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace hestal;
using namespace hestal::ui::map;
using namespace Qt::StringLiterals;

class TestRefserverMap : public QObject {
    Q_OBJECT

    std::unique_ptr<test::RefServerProcess> m_server;

    // Sends one request to the server started in initTestCase, so it must only run after that
    // slot. A transport failure aborts the whole run through qFatal rather than failing a single
    // test. HTTP error statuses such as 404 or 304 still come back as ordinary responses for the
    // caller to compare.
    HttpResponse get(const QString &pathAndQuery, QList<QPair<QByteArray, QByteArray>> headers = {})
    {
        QtHttpTransport http;
        HttpRequest r;
        r.url = QUrl(m_server->baseUrl() + pathAndQuery);
        r.headers = std::move(headers);
        const Result<HttpResponse> answer = http.send(r);
        if (!answer.ok())
            qFatal("request failed: %s", qPrintable(answer.error().message()));
        return answer.value();
    }

    // Builds the query the place search reads: JSON output, the free text, whether to include the
    // address object, and the result cap. FullyEncoded percent-encodes the values, so accents and
    // commas in place names reach the server intact. A non-200 answer aborts the run. A body that
    // is not a JSON array yields an empty array, which the caller's count check then catches.
    QJsonArray search(const QString &q, int limit, bool details = true)
    {
        QUrlQuery query;
        query.addQueryItem(u"format"_s, u"json"_s);
        query.addQueryItem(u"q"_s, q);
        // With "0" the results carry no address object, which searchWithoutAddressDetails checks.
        query.addQueryItem(u"addressdetails"_s, details ? u"1"_s : u"0"_s);
        query.addQueryItem(u"limit"_s, QString::number(limit));
        const HttpResponse r = get(u"/search?"_s + query.toString(QUrl::FullyEncoded));
        if (r.status != 200)
            qFatal("search answered %d", r.status);
        return QJsonDocument::fromJson(r.body).array();
    }

private Q_SLOTS:
    // One server serves every slot of this class; it is created before the first test and
    // destroyed in cleanupTestCase.
    void initTestCase() { m_server = std::make_unique<test::RefServerProcess>(); }
    void cleanupTestCase() { m_server.reset(); }

    // Tile paths are zoom/x/y. The bad rows sit just past the accepted ones: 524287 is 2^19 − 1
    // and is served at zoom 19, while x = 8 at zoom 3 (one past 2^3 − 1 = 7) and zoom 20 are
    // answered 404.
    void tiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("whole world") << u"/tiles/0/0/0.png"_s << 200;
        QTest::newRow("Algiers at 7") << u"/tiles/7/63/50.png"_s << 200;
        QTest::newRow("last column at 19") << u"/tiles/19/524287/0.png"_s << 200;
        QTest::newRow("x outside the zoom") << u"/tiles/3/8/0.png"_s << 404;
        QTest::newRow("zoom beyond 19") << u"/tiles/20/0/0.png"_s << 404;
    }
    void tiles()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        const HttpResponse r = get(path);
        QCOMPARE(r.status, status);
        // Rows expecting an error stop after the status; only real tiles get the image and cache
        // checks.
        if (status != 200)
            return;
        QCOMPARE(r.header("Content-Type"), QByteArray("image/png"));
        QVERIFY(r.header("Cache-Control").contains("max-age="));
        const QImage img = QImage::fromData(r.body, "PNG");
        QCOMPARE(img.size(), QSize(256, 256));
        // The land colour is sampled near the top-left corner and must match a sample near the
        // bottom-right, so the background is uniform away from the middle row.
        const QColor land = img.pixelColor(20, 20);
        QCOMPARE(img.pixelColor(200, 230), land);
        // The tile's coordinates are written across its middle in a darker ink.
        int ink = 0;
        // Scans row 128 of 256 and counts pixels more than 60 lightness steps darker than the
        // land; each comparison adds 0 or 1. More than 4 such pixels shows that something was
        // written there.
        for (int x = 0; x < 256; ++x)
            ink += img.pixelColor(x, 128).lightness() < land.lightness() - 60;
        QVERIFY(ink > 4);

        // Asked again with its tag: not modified.
        const QByteArray tag = r.header("ETag");
        // The tag must exist before it is reused; the repeat request sends it in If-None-Match and
        // must get 304 rather than the image again.
        QVERIFY(!tag.isEmpty());
        QCOMPARE(get(path, {{"If-None-Match", tag}}).status, 304);
    }

    void tilesDifferByCoordinates()
    {
        // Vertically adjacent tiles at the same zoom must not be byte-identical, because each one
        // carries its own coordinates.
        QVERIFY(get(u"/tiles/7/63/50.png"_s).body != get(u"/tiles/7/63/51.png"_s).body);
    }

    // Drives the real cache against the server. The first lookup misses and returns a null image
    // while the fetch runs. tileArrived must then fire within 5 s. After that, the same key
    // returns the 256×256 tile and a file exists at directory/z/x/y.png.
    void tileCacheDrawsServerTiles()
    {
        QTemporaryDir dir;
        TileCacheConfig c;
        c.urlTemplate = m_server->baseUrl() + u"/tiles/{z}/{x}/{y}.png"_s;
        c.directory = dir.path();
        c.transport = [] { return std::make_unique<QtHttpTransport>(); };
        TileCache cache(c);
        // The spy is attached before the first lookup so that a fast arrival is not missed.
        QSignalSpy arrived(&cache, &TileProvider::tileArrived);
        const TileKey key{7, 63, 50};
        QVERIFY(cache.tile(key).isNull());
        QVERIFY(arrived.wait(5000));
        QCOMPARE(cache.tile(key).size(), QSize(256, 256));
        // The file layout on disk mirrors the URL template: z/x/y.png under the configured
        // directory.
        QVERIFY(QFileInfo::exists(dir.filePath(u"7/63/50.png"_s)));
    }

    // Each row gives the query, the limit sent, the expected number of results, and the first
    // result's name and coordinates. The coordinates are compared as exact strings, so the server
    // must send seven decimals. An empty firstName skips the first-result checks for rows where
    // only the count matters.
    void search_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("firstLat");
        QTest::addColumn<QString>("firstLon");
        // "Alger Centre" follows the wilaya.
        QTest::newRow("wilaya with the country")
            << u"Alger, Algeria"_s << 5 << 2 << u"Alger, Algérie"_s << u"36.7525000"_s << u"3.0419000"_s;
        QTest::newRow("wilaya by its English name")
            << u"Algiers"_s << 5 << 1 << u"Alger, Algérie"_s << u"36.7525000"_s << u"3.0419000"_s;
        // The expected coordinates are the wilaya's own, so the commune is placed at its wilaya
        // seat.
        QTest::newRow("commune at its wilaya seat")
            << u"Bab Ezzouar"_s << 5 << 1 << u"Bab Ezzouar, Dar El Beida, Alger, Algérie"_s << u"36.7525000"_s
            << u"3.0419000"_s;
        QTest::newRow("commune, daïra and wilaya typed")
            << u"Bab Ezzouar, Dar El Beida, Alger, Algeria"_s << 5 << 1
            << u"Bab Ezzouar, Dar El Beida, Alger, Algérie"_s << u"36.7525000"_s << u"3.0419000"_s;
        QTest::newRow("a name in several wilayas, narrowed by one")
            << u"Mansourah, Tlemcen, Algeria"_s << 5 << 2 << u"Mansourah, Tlemcen, Algérie"_s
            << u"34.8783000"_s << u"-1.3150000"_s;
        // The count equals the limit of 5, so the cap bounds the answer; an unaccented query still
        // matches.
        QTest::newRow("accents not needed, five at most")
            << u"ain"_s << 5 << 5 << QString() << QString() << QString();
        QTest::newRow("the wilaya before its commune of the same name")
            << u"Tindouf"_s << 5 << 3 << u"Tindouf, Algérie"_s << u"27.6711000"_s << u"-8.1474000"_s;
        QTest::newRow("unknown place") << u"Atlantis"_s << 5 << 0 << QString() << QString() << QString();
        // The country name alone matches no place.
        QTest::newRow("only the country") << u"Algeria"_s << 5 << 0 << QString() << QString() << QString();
    }
    // Every result needs a numeric place_id, numeric-looking lat and lon strings, a name ending in
    // the country, and country_code dz. Duplicate ids are caught because the id set then holds
    // fewer entries than the result list.
    void search()
    {
        QFETCH(QString, q);
        QFETCH(int, limit);
        QFETCH(int, count);
        QFETCH(QString, firstName);
        QFETCH(QString, firstLat);
        QFETCH(QString, firstLon);
        const QJsonArray places = this->search(q, limit);
        QCOMPARE(places.size(), count);
        QSet<int> ids;
        for (const QJsonValue &v : places) {
            const QJsonObject p = v.toObject();
            QVERIFY(p.value("place_id"_L1).isDouble());
            ids.insert(p.value("place_id"_L1).toInt());
            bool ok = false;
            p.value("lat"_L1).toString().toDouble(&ok);
            QVERIFY(ok);
            p.value("lon"_L1).toString().toDouble(&ok);
            QVERIFY(ok);
            QVERIFY(p.value("display_name"_L1).toString().endsWith(u"Algérie"_s));
            QCOMPARE(p.value("address"_L1).toObject().value("country_code"_L1).toString(), u"dz"_s);
        }
        QCOMPARE(ids.size(), places.size());
        if (!firstName.isEmpty()) {
            const QJsonObject first = places.first().toObject();
            QCOMPARE(first.value("display_name"_L1).toString(), firstName);
            QCOMPARE(first.value("lat"_L1).toString(), firstLat);
            QCOMPARE(first.value("lon"_L1).toString(), firstLon);
        }
    }

    // Asks without address details and checks that the first result has no address key at all.
    void searchWithoutAddressDetails()
    {
        const QJsonArray places = search(u"Blida"_s, 5, false);
        QVERIFY(!places.isEmpty());
        QVERIFY(!places.first().toObject().contains("address"_L1));
    }
};

QTEST_MAIN(TestRefserverMap)
#include "tst_refserver_map.moc"
