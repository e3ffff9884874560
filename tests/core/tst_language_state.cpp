// The interface language lives in AppState: it starts French, switches at once, flips the text
// direction for Arabic and survives a restart.
#include "TestSupport.h"
#include "core/i18n/LanguageState.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace hestal;

namespace {

// One start of the interface over a data folder: storage, state and language.
struct Session {
    // Members are built in declaration order, and the initializer list follows it: storage first,
    // then secrets, then state from both, then language from state. Moving a field above the one
    // it is built from would hand a constructor an unbuilt object.
    explicit Session(const test::TempDataDir &dir)
        : storage(dir.paths().localStorage()),
          state(storage, secrets, QStringLiteral("https://api.example.dz/api/v1")), language(state)
    {
    }
    LocalStorage storage;
    MemorySecretStore secrets;
    AppState state;
    LanguageState language;
};

// Writes the document the next Session's AppState loads, shaped as
// {"state":{"language":...},"version":0} under AppState::kStoreKey, as if an earlier run had saved
// it. A failed write is recorded as a test failure, but QVERIFY returns only from this helper, so
// the caller goes on.
void storeLanguage(const test::TempDataDir &dir, const QJsonValue &language)
{
    LocalStorage storage(dir.paths().localStorage());
    const QJsonObject doc{{QStringLiteral("state"), QJsonObject{{QStringLiteral("language"), language}}},
                          {QStringLiteral("version"), 0}};
    QVERIFY(
        storage.setItem(QLatin1String(AppState::kStoreKey), QString::fromUtf8(QJsonDocument(doc).toJson())));
}

} // namespace

class TestLanguageState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // init runs before every test function, and a pattern matching any text makes any warning a
    // failure. This is what enforces the "without a warning" rule for the unknown code row.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void firstStartIsFrench();
    void switchingAppliesAtOnceAndPersists();
    void followsChangesMadeOnAppState();
    void storedLanguage_data();
    void storedLanguage();
};

// A fresh temporary folder holds nothing stored, so every value read here is the default.
void TestLanguageState::firstStartIsFrench()
{
    test::TempDataDir dir;
    Session s(dir);
    QCOMPARE(s.language.language(), QStringLiteral("fr"));
    QCOMPARE(s.language.locale(), QStringLiteral("fr"));
    QCOMPARE(s.language.direction(), QStringLiteral("ltr"));
    QCOMPARE(s.language.text(QStringLiteral("nav_settings")), QStringLiteral("Paramètres"));
}

void TestLanguageState::switchingAppliesAtOnceAndPersists()
{
    test::TempDataDir dir;
    {
        Session s(dir);
        // The spies are attached before the first change so they count every emission that
        // follows.
        QSignalSpy languages(&s.language, &LanguageState::languageChanged);
        QSignalSpy directions(&s.language, &LanguageState::directionChanged);

        s.language.setLanguage(QStringLiteral("ar"));
        QCOMPARE(s.state.language(), QStringLiteral("ar"));
        QCOMPARE(s.language.direction(), QStringLiteral("rtl"));
        QCOMPARE(s.language.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(s.language.text(QStringLiteral("nav_settings")), QStringLiteral("الإعدادات"));
        // Exactly one emission each, and its first argument carries the new value.
        QCOMPARE(languages.size(), 1);
        QCOMPARE(languages.at(0).at(0).toString(), QStringLiteral("ar"));
        QCOMPARE(directions.size(), 1);
        QCOMPARE(directions.at(0).at(0).toString(), QStringLiteral("rtl"));

        // English keeps left to right after French: no direction signal for that step.
        s.language.setLanguage(QStringLiteral("fr"));
        s.language.setLanguage(QStringLiteral("en"));
        QCOMPARE(s.language.direction(), QStringLiteral("ltr"));
        // Three language signals (ar, fr, en) but only two direction signals: rtl, then ltr at the
        // French step, and none for English.
        QCOMPARE(languages.size(), 3);
        QCOMPARE(directions.size(), 2);
        QCOMPARE(directions.at(1).at(0).toString(), QStringLiteral("ltr"));

        // Arabic is left as the last choice so the restart check differs from the French default.
        s.language.setLanguage(QStringLiteral("ar"));
    }
    // The inner block has already destroyed the first Session, so the language here can only come
    // from what it wrote to the data folder.
    Session restarted(dir);
    QCOMPARE(restarted.language.language(), QStringLiteral("ar"));
    QCOMPARE(restarted.language.direction(), QStringLiteral("rtl"));
}

// The change is made on AppState directly, not through LanguageState, and must still reach
// LanguageState's signal and text.
void TestLanguageState::followsChangesMadeOnAppState()
{
    test::TempDataDir dir;
    Session s(dir);
    QSignalSpy languages(&s.language, &LanguageState::languageChanged);
    s.state.setLanguage(QStringLiteral("en"));
    QCOMPARE(languages.size(), 1);
    QCOMPARE(s.language.text(QStringLiteral("nav_settings")), QStringLiteral("Settings"));
    // Clearing the stored code means French again.
    s.state.setLanguage(QString());
    QCOMPARE(s.language.language(), QStringLiteral("fr"));
    // The effective language goes from en to fr, so this step emits.
    QCOMPARE(languages.size(), 2);
    // Going from "no language" to "fr" changes nothing the screens see.
    s.state.setLanguage(QStringLiteral("fr"));
    QCOMPARE(languages.size(), 2);
}

void TestLanguageState::storedLanguage_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("settingsLabel");
    QTest::newRow("Arabic") << QJsonValue(QStringLiteral("ar")) << "ar"
                            << "rtl"
                            << "الإعدادات";
    QTest::newRow("English") << QJsonValue(QStringLiteral("en")) << "en"
                             << "ltr"
                             << "Settings";
    // A stored null reads as French, the same as a first start.
    QTest::newRow("none") << QJsonValue(QJsonValue::Null) << "fr"
                          << "ltr"
                          << "Paramètres";
    // A code we have no table for reads French, without a warning.
    QTest::newRow("unknown code") << QJsonValue(QStringLiteral("de")) << "de"
                                  << "ltr"
                                  << "Paramètres";
}

void TestLanguageState::storedLanguage()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QString, language);
    QFETCH(QString, direction);
    QFETCH(QString, settingsLabel);
    test::TempDataDir dir;
    storeLanguage(dir, stored);
    Session s(dir);
    QCOMPARE(s.language.language(), language);
    QCOMPARE(s.language.direction(), direction);
    QCOMPARE(s.language.text(QStringLiteral("nav_settings")), settingsLabel);
    // Twelve months in every row, the unknown code included, so list lookups fall back the same
    // way as text lookups.
    QCOMPARE(s.language.list(QStringLiteral("months")).size(), 12);
}

// Runs with a QCoreApplication only, since no test needs a window.
QTEST_GUILESS_MAIN(TestLanguageState)
#include "tst_language_state.moc"
