// Persisted state: the stored document, the token's secret store, and the JSON store files.
#include "TestSupport.h"
#include "core/state/AppState.h"
#include "core/state/FarmBoundary.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"

#include <QtTest>

using namespace hestal;

namespace {

struct Fixture {
    test::TempDataDir dir;
    LocalStorage storage{dir.paths().localStorage()};
    MemorySecretStore secrets;
    std::unique_ptr<AppState> state() { return std::make_unique<AppState>(storage, secrets, "https://api.example/v1/"); }
    QJsonObject document()
    {
        return QJsonDocument::fromJson(storage.getItem(AppState::kStoreKey).value_or("").toUtf8()).object();
    }
};

} // namespace

class AppStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaults()
    {
        Fixture f;
        auto s = f.state();
        QCOMPARE(s->apiUrl(), QString("https://api.example/v1"));
        QCOMPARE(s->role(), QString("Eleveur"));
        QCOMPARE(s->status(), QString("granted"));
        QCOMPARE(s->theme(), QString("dark"));
        QCOMPARE(s->language(), QString("fr"));
        QCOMPARE(s->syncStatus(), QString("idle"));
        QVERIFY(!s->isSignedIn());
    }

    void everyChangeRewritesTheTenPersistedFieldsWithoutTheToken()
    {
        Fixture f;
        auto s = f.state();
        QSignalSpy changed(s.get(), &AppState::changed);
        s->setToken("secret-token");
        s->setUserName("Karim");
        s->setUserProfile({{"email", "k@example.dz"}, {"phoneNumber", "0550"}, {"role", "Vétérinaire"}});
        s->setTheme("light");
        s->setLanguage("ar");
        s->setLastSyncedAt("2024-03-05T08:00:00.000Z");
        s->setSyncStatus("syncing"); // in memory only
        QVERIFY(changed.count() >= 7);
        const QJsonObject doc = f.document();
        QCOMPARE(doc.value("version").toInt(), 0);
        QStringList keys = doc.value("state").toObject().keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"animalsCount", "apiUrl", "email", "language", "lastSyncedAt", "phoneNumber", "role",
                                    "status", "theme", "userName"}));
        QVERIFY(!f.storage.getItem(AppState::kStoreKey)->contains("secret-token"));
        QCOMPARE(f.secrets.read(AppState::kTokenKey), std::optional<QString>("secret-token"));

        auto restored = f.state();
        restored->hydrateSecure();
        QCOMPARE(restored->token(), QString("secret-token"));
        QCOMPARE(restored->userName(), QString("Karim"));
        QCOMPARE(restored->email(), QString("k@example.dz"));
        QCOMPARE(restored->role(), QString("Vétérinaire"));
        QCOMPARE(restored->theme(), QString("light"));
        QCOMPARE(restored->language(), QString("ar"));
        QCOMPARE(restored->syncStatus(), QString("idle"));
        QVERIFY(restored->isSignedIn());
    }

    void logoutKeepsPreferencesAndServer()
    {
        Fixture f;
        auto s = f.state();
        s->setApiUrl("http://localhost:8080/api/v1");
        s->setToken("t");
        s->setUserName("Karim");
        s->setUserProfile({{"email", "k@example.dz"}, {"phoneNumber", "0550"}});
        s->setTheme("light");
        s->setLanguage("en");
        s->setLastSyncedAt("2024-03-05T08:00:00.000Z");
        s->logout();
        QVERIFY(!f.secrets.read(AppState::kTokenKey));

        auto restarted = f.state();
        restarted->hydrateSecure();
        QVERIFY(!restarted->isSignedIn());
        QCOMPARE(restarted->token(), QString());
        QCOMPARE(restarted->userName(), QString());
        QCOMPARE(restarted->email(), QString());
        QCOMPARE(restarted->role(), QString());
        QCOMPARE(restarted->apiUrl(), QString("http://localhost:8080/api/v1"));
        QCOMPARE(restarted->theme(), QString("light"));
        QCOMPARE(restarted->language(), QString("en"));
        QCOMPARE(restarted->lastSyncedAt(), QString("2024-03-05T08:00:00.000Z"));
    }

    void tokenLeftInTheDocumentMovesToTheSecretStore()
    {
        Fixture f;
        f.storage.setItem(AppState::kStoreKey,
                          QJsonDocument(QJsonObject{{"state", QJsonObject{{"apiUrl", "https://api.example/v1"},
                                                                         {"token", "old-token"},
                                                                         {"userName", "Karim"}}},
                                            {"version", 0}})
                              .toJson());
        auto s = f.state();
        s->hydrateSecure();
        QCOMPARE(s->token(), QString("old-token"));
        QVERIFY(s->isSignedIn());
        QCOMPARE(f.secrets.read(AppState::kTokenKey), std::optional<QString>("old-token"));
        const QJsonObject state = f.document().value("state").toObject();
        QVERIFY(!state.contains("token"));
        QCOMPARE(state.value("userName").toString(), QString("Karim"));
    }

    void withoutAKeyringNothingIsStored()
    {
        Fixture f;
        NullSecretStore none;
        AppState s(f.storage, none, "https://api.example/v1");
        s.setToken("t");
        QCOMPARE(s.token(), QString("t"));
        AppState restarted(f.storage, none, "https://api.example/v1");
        restarted.hydrateSecure();
        QCOMPARE(restarted.token(), QString());
        // No file of the data folder holds the token.
        for (const QFileInfo &fi : QDir(f.dir.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile file(fi.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("\"t\""), qPrintable(fi.fileName()));
        }
    }

    void deviceIdIsCreatedOnceAndKept()
    {
        Fixture f;
        auto s = f.state();
        QCOMPARE(s->deviceId(), QString());
        const QString id = s->ensureDeviceId();
        QVERIFY(QRegularExpression("^desktop-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch());
        QCOMPARE(f.state()->ensureDeviceId(), id);
    }

    void poppedNotificationsKeepTheLast200()
    {
        Fixture f;
        auto s = f.state();
        f.storage.setItem(AppState::kPoppedNotifsKey, "not json");
        QCOMPARE(s->poppedNotifications(), QStringList());
        QStringList ids;
        for (int i = 0; i < 250; ++i)
            ids << QString("n%1").arg(i);
        s->storePoppedNotifications(ids);
        const QStringList kept = s->poppedNotifications();
        QCOMPARE(kept.size(), 200);
        QCOMPARE(kept.first(), QString("n50"));
        QCOMPARE(kept.last(), QString("n249"));
    }

    void storeFileIsPrettyAndAtomic()
    {
        test::TempDataDir dir;
        KeyValueFile store(dir.paths().ruvanaStore());
        QCOMPARE(readFarmBoundary(store), QJsonArray());
        writeFarmBoundary(store, QJsonArray{QJsonObject{{"lat", 36.5}, {"lng", 2.8}}});
        QFile f(dir.paths().ruvanaStore());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("{\n  \"farm_boundary\": [\n    {\n      \"lat\": 36.5,\n      \"lng\": 2.8\n"
                                         "    }\n  ]\n}\n"));
        KeyValueFile again(dir.paths().ruvanaStore());
        QCOMPARE(readFarmBoundary(again).size(), 1);
        QVERIFY(!QFileInfo::exists(dir.paths().ruvanaStore() + ".tmp"));
    }

    void unreadableStoreFileReadsAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("{{{");
        QTest::newRow("boundary not a list") << QByteArray("{\"farm_boundary\": {\"lat\": 1}}");
        QTest::newRow("top level list") << QByteArray("[1,2]");
    }
    void unreadableStoreFileReadsAsEmpty()
    {
        QFETCH(QByteArray, content);
        test::TempDataDir dir;
        QFile f(dir.paths().ruvanaStore());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        KeyValueFile store(dir.paths().ruvanaStore());
        QCOMPARE(readFarmBoundary(store), QJsonArray());
    }
};

QTEST_GUILESS_MAIN(AppStateTest)
#include "tst_appstate.moc"
