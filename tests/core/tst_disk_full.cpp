// A disk that fills up during a write: the caller hears "the disk is full", nothing half-written
// stays behind, and the connection works again once there is room. The test connection's
// max_page_count stands in for the full disk (SQLite answers SQLITE_FULL either way).
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/net/HttpTransport.h"
#include "core/sync/ApiClient.h"
#include "core/sync/SyncEngine.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

const QString kApi = QStringLiteral("http://127.0.0.1:1/api/v1");

// A farm name of `size` characters: a record larger than a page needs pages of its own.
QString bulkyName(int i, int size = 3000)
{
    return QStringLiteral("Ferme %1 ").arg(i) + QString(size, QLatin1Char('x'));
}

// One final page of 40 bulky farms; every other type is empty.
class OnePageOfFarms : public HttpTransport {
public:
    Result<HttpResponse> send(const HttpRequest &request) override
    {
        const bool farms =
            QUrlQuery(request.url).queryItemValue(QStringLiteral("entity")) == QLatin1String("elevage");
        QJsonArray data;
        for (int i = 0; farms && i < 40; ++i) {
            const QString at = QStringLiteral("2024-01-01T00:00:%1.000Z").arg(i, 2, 10, QLatin1Char('0'));
            data.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("farm-%1").arg(i)},
                                    {QStringLiteral("_version"), 1},
                                    {QStringLiteral("name"), bulkyName(i)},
                                    {QStringLiteral("createdAt"), at},
                                    {QStringLiteral("updatedAt"), at}});
        }
        const QJsonObject page{{QStringLiteral("data"), data},
                               {QStringLiteral("meta"), QJsonObject{{QStringLiteral("hasMore"), false}}}};
        return HttpResponse{200, QJsonDocument(page).toJson(QJsonDocument::Compact)};
    }
};

int count(Database &db, const char *sql)
{
    return db.scalar(QString::fromLatin1(sql)).toInt();
}

} // namespace

class DiskFullTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writeOnAFullDiskSaysSoAndLeavesNothing_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("record store create") << "create";
        QTest::newRow("pulled page through the sync engine") << "pull";
        // A caller that swallows the failure and writes on must not commit outside the transaction.
        QTest::newRow("statement after a swallowed failure") << "swallowed";
    }
    void writeOnAFullDiskSaysSoAndLeavesNothing()
    {
        QFETCH(QString, write);
        TempDatabase t;
        Database &db = t.db();
        FixedClock clock(defaultTestNow());
        RecordStore store(db, clock);
        OnePageOfFarms http;
        SyncEngine engine(db, clock, &http);
        ApiClient api(http, kApi, QStringLiteral("token"));

        const auto run = [&] {
            if (write == QLatin1String("create")) {
                store.elevages.create({{QStringLiteral("name"), bulkyName(0, 20000)}});
            } else if (write == QLatin1String("pull")) {
                engine.pullEntity(api, QStringLiteral("elevage"));
            } else {
                db.transaction([&] {
                    db.execute(
                        QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('before', 'x')"));
                    try {
                        db.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('big', ?1)"),
                                   {bulkyName(0, 20000)});
                    } catch (const Error &) {
                    }
                    db.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('after', 'x')"));
                });
            }
        };

        // No free page left in the file, and no room for a new one.
        db.executeScript(QStringLiteral("VACUUM"));
        const int pages = db.scalar(QStringLiteral("PRAGMA page_count")).toInt();
        db.executeScript(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
        try {
            run();
            QFAIL("the write succeeded on a full disk");
        } catch (const Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("the disk is full: %1").arg(QDir::toNativeSeparators(t.path())));
            QCOMPARE(e.kind(), ErrorKind::DiskFull);
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(count(db, "SELECT COUNT(*) FROM elevages"), 0);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM change_log"), 0);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM app_settings WHERE key != 'sensor_collars'"), 0);
        QCOMPARE(db.scalar(QStringLiteral(
                               "SELECT high_water_mark FROM sync_metadata WHERE entity_type = 'elevage'"))
                     .toString(),
                 QString::fromLatin1(SyncEngine::kEpoch));

        // Room again: the same write goes through on the same connection.
        db.executeScript(QStringLiteral("PRAGMA max_page_count = 1000000"));
        run();
        QVERIFY(!db.inTransaction());
        if (write == QLatin1String("create"))
            QCOMPARE(count(db, "SELECT COUNT(*) FROM change_log"), 1);
        else if (write == QLatin1String("pull"))
            QCOMPARE(count(db, "SELECT COUNT(*) FROM elevages"), 40);
        else
            QCOMPARE(count(db, "SELECT COUNT(*) FROM app_settings WHERE key != 'sensor_collars'"), 3);
    }
};

QTEST_GUILESS_MAIN(DiskFullTest)
#include "tst_disk_full.moc"
