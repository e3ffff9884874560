// Persisted state: the stored document, the token's secret store, and the JSON store files.
#include "TestSupport.h"
#include "core/state/AppState.h"
#include "core/state/FarmBoundary.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"

#include <QtTest>

using namespace hestal;

namespace {

// Owns a temporary data folder, a LocalStorage over its local-storage file and an in-memory secret
// store. Each call to state() builds a new AppState over the same storage and secrets, so a second
// call reads what the first one wrote, as after a restart.
struct Fixture {
    test::TempDataDir dir;
    // Members are initialised in declaration order, so dir exists before storage takes its path.
    LocalStorage storage{dir.paths().localStorage()};
    MemorySecretStore secrets;
    std::unique_ptr<AppState> state()
    {
        // The URL is passed with a trailing slash; defaults() expects apiUrl() to come back
        // without it.
        return std::make_unique<AppState>(storage, secrets, QStringLiteral("https://api.example/v1/"));
    }
    QJsonObject document()
    {
        // Reads the raw stored document under kStoreKey; when nothing is stored, the fallback
        // fails to parse and the result is an empty object, so key checks fail cleanly instead of
        // dereferencing a missing value.
        return QJsonDocument::fromJson(
                   storage.getItem(QLatin1String(AppState::kStoreKey)).value_or(QStringLiteral("")).toUtf8())
            .object();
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
        QCOMPARE(s->apiUrl(), QStringLiteral("https://api.example/v1"));
        QCOMPARE(s->role(), QStringLiteral("Eleveur"));
        QCOMPARE(s->status(), QStringLiteral("granted"));
        QCOMPARE(s->theme(), QStringLiteral("dark"));
        QCOMPARE(s->language(), QStringLiteral("fr"));
        QCOMPARE(s->syncStatus(), QStringLiteral("idle"));
        // A fresh state has no token in memory or in the secret store, so it is not signed in.
        QVERIFY(!s->isSignedIn());
    }

    // Sets the token, the identity, the profile and the preferences, then checks the JSON under
    // kStoreKey: version 0, exactly ten keys under "state", and the token only in the secret
    // store. A second AppState then reads everything back.
    void everyChangeRewritesTheTenPersistedFieldsWithoutTheToken()
    {
        Fixture f;
        auto s = f.state();
        QSignalSpy changed(s.get(), &AppState::changed);
        s->setToken(QStringLiteral("secret-token"));
        s->setUserName(QStringLiteral("Karim"));
        s->setUserProfile({{QStringLiteral("email"), QStringLiteral("k@example.dz")},
                           {QStringLiteral("phoneNumber"), QStringLiteral("0550")},
                           {QStringLiteral("role"), QStringLiteral("Vétérinaire")}});
        s->setTheme(QStringLiteral("light"));
        s->setLanguage(QStringLiteral("ar"));
        s->setLastSyncedAt(QStringLiteral("2024-03-05T08:00:00.000Z"));
        s->setSyncStatus(QStringLiteral("syncing")); // in memory only
        // A lower bound, so a setter that emits changed more than once still passes.
        QVERIFY(changed.count() >= 7);
        const QJsonObject doc = f.document();
        QCOMPARE(doc.value(QStringLiteral("version")).toInt(), 0);
        QStringList keys = doc.value(QStringLiteral("state")).toObject().keys();
        keys.sort();
        // The sorted list must match exactly: animalsCount is present though never set here, while
        // token and syncStatus are absent.
        QCOMPARE(keys, (QStringList{QStringLiteral("animalsCount"), QStringLiteral("apiUrl"),
                                    QStringLiteral("email"), QStringLiteral("language"),
                                    QStringLiteral("lastSyncedAt"), QStringLiteral("phoneNumber"),
                                    QStringLiteral("role"), QStringLiteral("status"), QStringLiteral("theme"),
                                    QStringLiteral("userName")}));
        // A substring check over the whole stored text, so the token cannot slip in under any key
        // or nesting.
        QVERIFY(
            !f.storage.getItem(QLatin1String(AppState::kStoreKey))->contains(QStringLiteral("secret-token")));
        QCOMPARE(f.secrets.read(QLatin1String(AppState::kTokenKey)),
                 std::optional<QString>(QStringLiteral("secret-token")));

        auto restored = f.state();
        // The token comes back only through hydrateSecure, which reads the secret store; the other
        // fields come from the document.
        restored->hydrateSecure();
        QCOMPARE(restored->token(), QStringLiteral("secret-token"));
        QCOMPARE(restored->userName(), QStringLiteral("Karim"));
        QCOMPARE(restored->email(), QStringLiteral("k@example.dz"));
        // The role comes from the profile map passed to setUserProfile, not from a setter of its
        // own.
        QCOMPARE(restored->role(), QStringLiteral("Vétérinaire"));
        QCOMPARE(restored->theme(), QStringLiteral("light"));
        QCOMPARE(restored->language(), QStringLiteral("ar"));
        // syncStatus is not persisted, so "syncing" set before the restart is gone and the default
        // idle returns.
        QCOMPARE(restored->syncStatus(), QStringLiteral("idle"));
        QVERIFY(restored->isSignedIn());
    }

    // logout drops the token and the identity (name, email, role) but keeps the server URL, theme,
    // language and last-sync time across a restart.
    void logoutKeepsPreferencesAndServer()
    {
        Fixture f;
        auto s = f.state();
        s->setApiUrl(QStringLiteral("http://localhost:8080/api/v1"));
        s->setToken(QStringLiteral("t"));
        s->setUserName(QStringLiteral("Karim"));
        s->setUserProfile({{QStringLiteral("email"), QStringLiteral("k@example.dz")},
                           {QStringLiteral("phoneNumber"), QStringLiteral("0550")}});
        s->setTheme(QStringLiteral("light"));
        s->setLanguage(QStringLiteral("en"));
        s->setLastSyncedAt(QStringLiteral("2024-03-05T08:00:00.000Z"));
        s->logout();
        // The token is erased from the secret store itself, not only from memory.
        QVERIFY(!f.secrets.read(QLatin1String(AppState::kTokenKey)));

        auto restarted = f.state();
        restarted->hydrateSecure();
        QVERIFY(!restarted->isSignedIn());
        QCOMPARE(restarted->token(), QString());
        QCOMPARE(restarted->userName(), QString());
        QCOMPARE(restarted->email(), QString());
        // Empty after logout and restart, unlike the default role a fresh state reports in
        // defaults().
        QCOMPARE(restarted->role(), QString());
        QCOMPARE(restarted->apiUrl(), QStringLiteral("http://localhost:8080/api/v1"));
        QCOMPARE(restarted->theme(), QStringLiteral("light"));
        QCOMPARE(restarted->language(), QStringLiteral("en"));
        QCOMPARE(restarted->lastSyncedAt(), QStringLiteral("2024-03-05T08:00:00.000Z"));
    }

    // A document that still holds the token inside "state" is moved on hydrateSecure: the token
    // goes into the secret store and the document is rewritten without it, keeping the other
    // fields.
    void tokenLeftInTheDocumentMovesToTheSecretStore()
    {
        Fixture f;
        // Written straight into storage, without AppState, so the token sits in the document as an
        // older layout would store it.
        f.storage.setItem(
            QLatin1String(AppState::kStoreKey),
            QString::fromUtf8(
                QJsonDocument(
                    QJsonObject{
                        {QStringLiteral("state"),
                         QJsonObject{{QStringLiteral("apiUrl"), QStringLiteral("https://api.example/v1")},
                                     {QStringLiteral("token"), QStringLiteral("old-token")},
                                     {QStringLiteral("userName"), QStringLiteral("Karim")}}},
                        {QStringLiteral("version"), 0}})
                    .toJson()));
        auto s = f.state();
        s->hydrateSecure();
        QCOMPARE(s->token(), QStringLiteral("old-token"));
        QVERIFY(s->isSignedIn());
        QCOMPARE(f.secrets.read(QLatin1String(AppState::kTokenKey)),
                 std::optional<QString>(QStringLiteral("old-token")));
        // Read again after hydrateSecure, so this checks the rewritten document, not the one
        // written above.
        const QJsonObject state = f.document().value(QStringLiteral("state")).toObject();
        QVERIFY(!state.contains(QStringLiteral("token")));
        QCOMPARE(state.value(QStringLiteral("userName")).toString(), QStringLiteral("Karim"));
    }

    // With NullSecretStore the token lives only in memory: the running state still returns it, but
    // a restarted state gets none.
    void withoutAKeyringNothingIsStored()
    {
        Fixture f;
        NullSecretStore none;
        // Built directly rather than through Fixture::state(), so it can take the null store.
        AppState s(f.storage, none, QStringLiteral("https://api.example/v1"));
        s.setToken(QStringLiteral("t"));
        QCOMPARE(s.token(), QStringLiteral("t"));
        AppState restarted(f.storage, none, QStringLiteral("https://api.example/v1"));
        restarted.hydrateSecure();
        QCOMPARE(restarted.token(), QString());
        // No file of the data folder holds the token.
        for (const QFileInfo &fi : QDir(f.dir.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile file(fi.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Looks for the quoted JSON string, so a bare letter t anywhere else does not count;
            // QVERIFY2 names the file that held it.
            QVERIFY2(!file.readAll().contains("\"t\""), qPrintable(fi.fileName()));
        }
    }

    // ensureDeviceId makes an id once, as "desktop-" followed by a lowercase version-4 UUID, and
    // stores it so that a later AppState returns the same id.
    void deviceIdIsCreatedOnceAndKept()
    {
        Fixture f;
        auto s = f.state();
        QCOMPARE(s->deviceId(), QString());
        const QString id = s->ensureDeviceId();
        QVERIFY(QRegularExpression(
                    QStringLiteral("^desktop-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(id)
                    .hasMatch());
        // A separate AppState over the same storage, so the id must have been persisted and not
        // just cached.
        QCOMPARE(f.state()->ensureDeviceId(), id);
    }

    // An unparsable stored value reads as an empty list. Storing 250 ids keeps the newest 200:
    // from n0…n249 the first 50 are dropped, leaving n50 through n249 in order.
    void poppedNotificationsKeepTheLast200()
    {
        Fixture f;
        auto s = f.state();
        f.storage.setItem(QLatin1String(AppState::kPoppedNotifsKey), QStringLiteral("not json"));
        QCOMPARE(s->poppedNotifications(), QStringList());
        QStringList ids;
        for (int i = 0; i < 250; ++i)
            ids << QStringLiteral("n%1").arg(i);
        s->storePoppedNotifications(ids);
        const QStringList kept = s->poppedNotifications();
        QCOMPARE(kept.size(), 200);
        QCOMPARE(kept.first(), QStringLiteral("n50"));
        QCOMPARE(kept.last(), QStringLiteral("n249"));
    }

    // KeyValueFile writes JSON with two-space indentation and a trailing newline. A new
    // KeyValueFile over the same path reads the boundary back, and no path + ".tmp" file is left
    // behind.
    void storeFileIsPrettyAndAtomic()
    {
        test::TempDataDir dir;
        KeyValueFile store(dir.paths().ruvanaStore());
        // A store file that does not exist yet reads as an empty boundary.
        QCOMPARE(readFarmBoundary(store), QJsonArray());
        writeFarmBoundary(
            store, QJsonArray{QJsonObject{{QStringLiteral("lat"), 36.5}, {QStringLiteral("lng"), 2.8}}});
        QFile f(dir.paths().ruvanaStore());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(),
                 QByteArray("{\n  \"farm_boundary\": [\n    {\n      \"lat\": 36.5,\n      \"lng\": 2.8\n"
                            "    }\n  ]\n}\n"));
        KeyValueFile again(dir.paths().ruvanaStore());
        QCOMPARE(readFarmBoundary(again).size(), 1);
        QVERIFY(!QFileInfo::exists(dir.paths().ruvanaStore() + QLatin1String(".tmp")));
    }

    // Three contents, each of which must read as an empty boundary: invalid JSON, a farm_boundary
    // that is an object instead of an array, and a top-level array instead of an object.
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

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(AppStateTest)
#include "tst_appstate.moc"
