// How the pull walks a server's pages when the server misbehaves: answers are scripted, so a
// page can say "more" without moving the cursor or end without a server time.
#include "TestSupport.h"
#include "core/net/HttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "core/util/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

// Builds one pull answer: the records go under "data" and the paging facts under "meta". The
// serverTime key is added only when the argument is non-empty, so a row can script a final page
// that carries no server time at all rather than an empty one.
QJsonObject page(const QJsonArray &data, bool more, const QString &serverTime = {})
{
    QJsonObject meta{{QStringLiteral("hasMore"), more}};
    if (!serverTime.isEmpty())
        meta.insert(QStringLiteral("serverTime"), serverTime);
    return {{QStringLiteral("data"), data}, {QStringLiteral("meta"), meta}};
}

// Serves the farm pages in the order given (the last one again once they run out); every other
// type is empty and the push accepts nothing.
class ScriptedPages : public HttpTransport {
public:
    // The scripted answers to farm pulls, picked by how many farm requests have arrived so far;
    // the list needs at least one page, since the lookup reads index size minus one.
    QJsonArray farmPages;
    // Appended before the answer is picked, so its length is also the number of farm requests the
    // engine made, and each row compares the whole walk.
    QStringList cursors; // since|sinceId of each farm request
    // Routes by URL. A push gets a 200 with an empty results list, a pull of any entity other than
    // elevage gets an empty final page with a fixed server time, and a farm pull gets the next
    // scripted page.
    Result<HttpResponse> send(const HttpRequest &request) override
    {
        const QUrlQuery query(request.url);
        if (request.url.path().endsWith(QLatin1String("/sync/push")))
            return HttpResponse{200, "{\"results\":[]}"};
        // The other entities end at once with hasMore false, so every cursor and error the rows
        // check comes from the farm pages alone.
        if (query.queryItemValue(QStringLiteral("entity")) != QLatin1String("elevage"))
            return HttpResponse{200,
                                QJsonDocument(page({}, false, QStringLiteral("2024-03-05T08:00:00.000Z")))
                                    .toJson(QJsonDocument::Compact)};
        // Decoded fully so the timestamp reads as written. A first pull sends the epoch time and
        // an empty sinceId, giving "1970-01-01T00:00:00.000Z|".
        cursors << query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded) + QLatin1Char('|') +
                       query.queryItemValue(QStringLiteral("sinceId"), QUrl::FullyDecoded);
        // Clamped to the last page: with pages {p1, p2}, the third request has cursors.size() 3
        // and gets index min(2, 1) = 1, so p2 is served again.
        const qsizetype i = std::min<qsizetype>(cursors.size() - 1, farmPages.size() - 1);
        return HttpResponse{200, QJsonDocument(farmPages.at(i).toObject()).toJson(QJsonDocument::Compact)};
    }
};

// A version-1 farm whose createdAt and updatedAt are both updatedAt, so a cursor after it reads
// "updatedAt|id".
QJsonObject farm(const QString &id, const QString &updatedAt)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("_version"), 1},
            {QStringLiteral("name"), QString(QStringLiteral("Ferme ") + id)},
            {QStringLiteral("createdAt"), updatedAt},
            {QStringLiteral("updatedAt"), updatedAt}};
}

// One day apart, kT1 first, so a cursor built from a kT2 record lies strictly after one built from
// kT1.
const QString kT1 = QStringLiteral("2024-01-01T00:00:00.000Z");
const QString kT2 = QStringLiteral("2024-01-02T00:00:00.000Z");

} // namespace

class TestSyncPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the scripted pages, then the expected high_water_mark, pull_count, stored
    // farms, reported errors, the cursors the server saw, and the page cap.
    void cursorAfterPages_data()
    {
        QTest::addColumn<QJsonArray>("pages");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<int>("pullCount");
        QTest::addColumn<int>("farms");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("cursors");
        QTest::addColumn<int>("maxPages");

        // Every first farm request carries this cursor; chopped(1) drops the bar for the mark an
        // empty pull leaves.
        const QString epoch = QStringLiteral("1970-01-01T00:00:00.000Z|");
        // A single final page with no server time: the mark is the last record's "kT2|f2", one
        // request is made, and both farms are stored.
        QTest::newRow("final page without server time keeps the last record")
            << QJsonArray{page({farm(QStringLiteral("f1"), kT1), farm(QStringLiteral("f2"), kT2)}, false)}
            << kT2 + QStringLiteral("|f2") << 1 << 2 << QStringList{} << QStringList{epoch} << 2000;
        // Here the final page's server time becomes the mark, followed by an empty id, in place of
        // the last record's cursor; the second request starts from "kT1|f1".
        QTest::newRow("final page with server time")
            << QJsonArray{page({farm(QStringLiteral("f1"), kT1)}, true),
                          page({farm(QStringLiteral("f2"), kT2)}, false,
                               QStringLiteral("2024-02-01T00:00:00.000Z"))}
            << QStringLiteral("2024-02-01T00:00:00.000Z|") << 2 << 2 << QStringList{}
            << QStringList{epoch, kT1 + QStringLiteral("|f1")} << 2000;
        // The script holds one page, so the second request gets it again at the same cursor; the
        // error is reported, and the mark keeps "kT1|f1" from the first page.
        QTest::newRow("server says more without moving the cursor")
            << QJsonArray{page({farm(QStringLiteral("f1"), kT1)}, true)} << kT1 + QStringLiteral("|f1") << 2
            << 1
            << QStringList{QStringLiteral(
                   "Pull elevage failed: Error: the server did not advance the pull cursor")}
            << QStringList{epoch, kT1 + QStringLiteral("|f1")} << 2000;
        // No record, so there is nothing to move the cursor: the pull stops without an error,
        // nothing is counted, and the mark is the epoch time without the bar.
        QTest::newRow("empty page saying more ends the pull")
            << QJsonArray{page({}, true)} << epoch.chopped(1) << 0 << 0 << QStringList{} << QStringList{epoch}
            << 2000;
        const QString kT3 = QStringLiteral("2024-01-03T00:00:00.000Z");
        const QJsonObject p1 = page({farm(QStringLiteral("f1"), kT1)}, true);
        const QJsonObject p2 = page({farm(QStringLiteral("f2"), kT2)}, true);
        const QJsonObject p3 = page({farm(QStringLiteral("f3"), kT3)}, true);
        // After p2 the cursor is "kT2|f2", and the third request returns f1 at kT1, which is
        // earlier; the error is reported, and the mark stays at the last good page.
        QTest::newRow("cursor led back to an earlier page")
            << QJsonArray{p1, p2, p1} << kT2 + QStringLiteral("|f2") << 2 << 2
            << QStringList{QStringLiteral(
                   "Pull elevage failed: Error: the server led the pull cursor back to an earlier page")}
            << QStringList{epoch, kT1 + QStringLiteral("|f1"), kT2 + QStringLiteral("|f2")} << 2000;
        // f2 at kT2 is later than the first page's server time of 12:00 on 2024-01-01. The pull
        // ends after the second page without an error, p3 is never asked for, and f2 is still
        // stored.
        QTest::newRow("records changed after the pull began wait for the next run")
            << QJsonArray{page({farm(QStringLiteral("f1"), kT1)}, true,
                               QStringLiteral("2024-01-01T12:00:00.000Z")),
                          page({farm(QStringLiteral("f2"), kT2)}, true,
                               QStringLiteral("2024-01-02T12:00:00.000Z")),
                          p3}
            << kT2 + QStringLiteral("|f2") << 2 << 2 << QStringList{}
            << QStringList{epoch, kT1 + QStringLiteral("|f1")} << 2000;
        // With a cap of two pages, only two requests go out: the mark stays at the second page,
        // and the warning says the pull goes on at the next run.
        QTest::newRow("a server that never stops saying more")
            << QJsonArray{p1, p2, p3,
                          page({farm(QStringLiteral("f4"), QStringLiteral("2024-01-04T00:00:00.000Z"))},
                               true)}
            << kT2 + QStringLiteral("|f2") << 2 << 2
            << QStringList{QStringLiteral("Pull elevage failed: Error: the pull stopped after 2 pages; it "
                                          "continues at the next run")}
            << QStringList{epoch, kT1 + QStringLiteral("|f1")} << 2;
    }

    // Runs one whole cycle on a fresh database through ScriptedPages, then reads the elevage row
    // of sync_metadata and counts the stored farms.
    void cursorAfterPages()
    {
        QFETCH(QJsonArray, pages);
        QFETCH(QString, mark);
        QFETCH(int, pullCount);
        QFETCH(int, farms);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, cursors);
        QFETCH(int, maxPages);

        TempDatabase local;
        ScriptedPages http;
        http.farmPages = pages;
        SyncEngine engine(local.db(), SystemClock::instance(), &http);
        engine.setPullLimits({maxPages, 60 * 60 * 1000});
        // The engine logs its first error as a warning. Registering it keeps the row from printing
        // it, and QtTest fails the row if that exact message never comes.
        if (!errors.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(errors.first()));
        const SyncResult r = engine.runSyncCycle(QStringLiteral("http://127.0.0.1:1/api/v1"),
                                                 QStringLiteral("token"), QStringLiteral("desktop-test"));
        // An exact list comparison, so an extra error fails a row just as a missing one does.
        QCOMPARE(r.errors, errors);
        QCOMPARE(http.cursors, cursors);
        const Row meta = *local.db().selectOne(
            QStringLiteral("SELECT * FROM sync_metadata WHERE entity_type = 'elevage'"));
        QCOMPARE(meta.value(QLatin1String("high_water_mark")).toString(), mark);
        QCOMPARE(meta.value(QLatin1String("pull_count")).toInt(), pullCount);
        QCOMPARE(local.db().scalar(QStringLiteral("SELECT COUNT(*) FROM elevages")).toInt(), farms);
    }

    // A version that is not a positive integer a JSON number holds exactly is refused like any
    // malformed record; stored, it would make every later server version look old.
    void recordVersions_data()
    {
        QTest::addColumn<QJsonValue>("version");
        QTest::addColumn<QString>("outcome");
        // As a double this literal becomes 9223372036854775808, well past 2^53, so no JSON number
        // holds it exactly.
        QTest::newRow("largest 64-bit integer") << QJsonValue(9223372036854775807.0) << "skipped";
        QTest::newRow("fraction") << QJsonValue(1.5) << "skipped";
        QTest::newRow("zero") << QJsonValue(0) << "skipped";
        QTest::newRow("negative") << QJsonValue(-3) << "skipped";
        QTest::newRow("huge double") << QJsonValue(1e300) << "skipped";
        QTest::newRow("text, not a number") << QJsonValue(QStringLiteral("12x")) << "skipped";
        QTest::newRow("one") << QJsonValue(1) << "applied";
        QTest::newRow("number as text") << QJsonValue(QStringLiteral("7")) << "applied";
        // 2^53 - 1, the largest integer up to which every integer is exact in a double.
        QTest::newRow("largest exact integer") << QJsonValue(9007199254740991.0) << "applied";
    }
    // Feeds one record straight to applyServerRecord; no transport is given, as nothing is pulled.
    // For a skipped version, the test expects an invalid value from the farm lookup, since no row
    // was written.
    void recordVersions()
    {
        QFETCH(QJsonValue, version);
        QFETCH(QString, outcome);
        TempDatabase local;
        SyncEngine engine(local.db(), SystemClock::instance(), nullptr);
        QJsonObject record = farm(QStringLiteral("f1"), kT1);
        record.insert(QStringLiteral("_version"), version);
        QCOMPARE(engine.applyServerRecord(QStringLiteral("elevage"), record), outcome);
        const QVariant stored =
            local.db().scalar(QStringLiteral("SELECT _server_version FROM elevages WHERE id = 'f1'"));
        QCOMPARE(stored.isValid(), outcome == QLatin1String("applied"));
        if (outcome != QLatin1String("applied")) {
            // The record's next sound version is taken as usual.
            record.insert(QStringLiteral("_version"), 2);
            QCOMPARE(engine.applyServerRecord(QStringLiteral("elevage"), record), QStringLiteral("applied"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSyncPages)
#include "tst_sync_pages.moc"
