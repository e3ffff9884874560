// Settings: profile, server address (save and test), language, data actions, about.
#include "RefServerProcess.h"
#include "UiFixture.h"
#include "core/util/BuildConfig.h"
#include "ui/kit/Theme.h"
#include "ui/settings/SettingsScreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace hestal;
using namespace hestal::test;

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nameSplit_data();
    void nameSplit();
    void profileTab();
    void tabsInOrder();
    void saveAddress_data();
    void saveAddress();
    void connectionTest_data();
    void connectionTest();
    void languageButtons();
    void dataActions();
    void pullFailureReported_data();
    void pullFailureReported();
    void aboutTable();
    void themeSwitchRestyles();
};

namespace {
// Pairs a fixture with a settings window. prepare runs on the fixture before the window is built,
// so the state it sets is what the screen shows when it opens. Because f is declared before w, the
// fixture is constructed first and destroyed last, so it outlives the window.
struct SettingsPage {
    UiFixture f;
    std::unique_ptr<ui::MainWindow> w;
    explicit SettingsPage(const std::function<void(UiFixture &)> &prepare = {})
    {
        if (prepare)
            prepare(f);
        w = f.window(QStringLiteral("/settings"));
    }
};
} // namespace

// The first word becomes the first name and the remaining words the last name. A single word
// leaves the dash placeholder as the last name. Leading, trailing and repeated spaces are ignored,
// so the extra-spaces row splits like a clean two-word name.
void TestSettings::nameSplit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("first");
    QTest::newRow("three words") << "Karim Ben Ali"
                                 << "Ben Ali"
                                 << "Karim";
    QTest::newRow("one word") << "Karim"
                              << "—"
                              << "Karim";
    QTest::newRow("extra spaces") << "  Amina   Haddad "
                                  << "Haddad"
                                  << "Amina";
}

void TestSettings::nameSplit()
{
    QFETCH(QString, name);
    QFETCH(QString, last);
    QFETCH(QString, first);
    QCOMPARE(ui::SettingsScreen::lastNameOf(name), last);
    QCOMPARE(ui::SettingsScreen::firstNameOf(name), first);
}

// The first page keeps the fixture's defaults. Each of the four profile fields shows the
// not-filled placeholder, the animal count is zero, and the status shows the active text in the
// success ink.
void TestSettings::profileTab()
{
    SettingsPage empty;
    FIND(QLabel, emptyName, empty.w.get(), QStringLiteral("profileName"));
    QCOMPARE(emptyName->text(), QStringLiteral("0550000000"));
    FIND(QLabel, emptyAnimals, empty.w.get(), QStringLiteral("profileAnimals"));
    QCOMPARE(emptyAnimals->text(), QStringLiteral("0"));
    FIND(QLabel, emptyStatus, empty.w.get(), QStringLiteral("profileStatus"));
    QCOMPARE(emptyStatus->text(), QStringLiteral("Compte Actif"));
    QCOMPARE(emptyStatus->palette().color(emptyStatus->foregroundRole()), ui::Theme::current().successInk);
    FIND(QLabel, emptyRole, empty.w.get(), QStringLiteral("profileRole"));
    QCOMPARE(emptyRole->text(), QStringLiteral("Breeder"));
    for (const char *field : {"profileLastName", "profileFirstName", "profilePhone", "profileEmail"}) {
        FIND(QLabel, label, empty.w.get(), QString::fromLatin1(field));
        QCOMPARE(label->text(), QStringLiteral("Non renseigné"));
    }

    // This page is built after its state is set. Its labels must show the full name, that name
    // split into parts, the given contact fields, and the role and status text exactly as stored.
    SettingsPage p([](UiFixture &f) {
        f.state.setUserName(QStringLiteral("Karim Ben Ali"));
        f.state.setUserProfile({{QStringLiteral("phoneNumber"), QStringLiteral("0661234567")},
                                {QStringLiteral("email"), QStringLiteral("k@example.dz")},
                                {QStringLiteral("role"), QStringLiteral("Veterinaire")},
                                {QStringLiteral("status"), QStringLiteral("suspended")}});
    });
    FIND(QLabel, name, p.w.get(), QStringLiteral("profileName"));
    QCOMPARE(name->text(), QStringLiteral("Karim Ben Ali"));
    FIND(QLabel, lastName, p.w.get(), QStringLiteral("profileLastName"));
    QCOMPARE(lastName->text(), QStringLiteral("Ben Ali"));
    FIND(QLabel, firstName, p.w.get(), QStringLiteral("profileFirstName"));
    QCOMPARE(firstName->text(), QStringLiteral("Karim"));
    FIND(QLabel, phone, p.w.get(), QStringLiteral("profilePhone"));
    QCOMPARE(phone->text(), QStringLiteral("0661234567"));
    FIND(QLabel, email, p.w.get(), QStringLiteral("profileEmail"));
    QCOMPARE(email->text(), QStringLiteral("k@example.dz"));
    FIND(QLabel, status, p.w.get(), QStringLiteral("profileStatus"));
    QCOMPARE(status->text(), QStringLiteral("suspended"));
    // Any status but an active account reads as a warning, not in the active green.
    QCOMPARE(status->palette().color(status->foregroundRole()), ui::Theme::current().pendingInk);
    FIND(QLabel, role, p.w.get(), QStringLiteral("profileRole"));
    QCOMPARE(role->text(), QStringLiteral("Veterinaire"));
}

void TestSettings::tabsInOrder()
{
    SettingsPage p;
    QStringList labels;
    // The tabs are read in the order expected on screen, and their captions are compared as one
    // list.
    for (const char *tab : {"profile", "server", "preferences", "data", "about"}) {
        FIND(QPushButton, button, p.w.get(), QStringLiteral("settingsTab_") + QLatin1String(tab));
        labels << button->text();
    }
    QCOMPARE(labels,
             (QStringList{QStringLiteral("Profil Agriculteur"), QStringLiteral("Configuration du serveur"),
                          QStringLiteral("Préférences d'affichage"), QStringLiteral("Gestion des données"),
                          QStringLiteral("À propos")}));
    // Profile starts as the active tab; the click must move the active flag to About, clear
    // Profile's, and show About's content.
    FIND(QPushButton, settingsTabProfile, p.w.get(), QStringLiteral("settingsTab_profile"));
    QVERIFY(settingsTabProfile->property("active").toBool());
    FIND(QPushButton, settingsTabAbout, p.w.get(), QStringLiteral("settingsTab_about"));
    QTest::mouseClick(settingsTabAbout, Qt::LeftButton);
    QVERIFY(settingsTabAbout->property("active").toBool());
    QVERIFY(!settingsTabProfile->property("active").toBool());
    FIND(QLabel, aboutValue0, p.w.get(), QStringLiteral("aboutValue0"));
    QVERIFY(aboutValue0->isVisible());
}

// Plain HTTP passes for localhost, and a trailing slash is then dropped. HTTPS is stored as typed,
// with the scheme's case kept. An empty field stores an empty address. A LAN host over HTTP, or a
// host that only begins with localhost, is refused: the earlier address stays stored and the error
// label shows the HTTPS message.
void TestSettings::saveAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("error");
    // The address the fixture starts with, expected to remain after a refused save.
    const QString before = QStringLiteral("https://api-qa.mevra.dz/api/v1");
    QTest::newRow("localhost with port and slash") << "http://localhost:3000/"
                                                   << "http://localhost:3000"
                                                   << "";
    QTest::newRow("https") << "HTTPS://farm.mevra-test.dz/api/v1"
                           << "HTTPS://farm.mevra-test.dz/api/v1"
                           << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("LAN over HTTP refused")
        << "http://192.168.1.20:3000" << before << "L'URL de l'API doit utiliser HTTPS.";
    QTest::newRow("localhost lookalike refused")
        << "http://localhost.evil.dz/api" << before << "L'URL de l'API doit utiliser HTTPS.";
}

void TestSettings::saveAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, error);
    SettingsPage p;
    FIND(QPushButton, settingsTabServer, p.w.get(), QStringLiteral("settingsTab_server"));
    QTest::mouseClick(settingsTabServer, Qt::LeftButton);
    FIND(QLineEdit, field, p.w.get(), QStringLiteral("settingsApiUrl"));
    QCOMPARE(field->text(), QStringLiteral("https://api-qa.mevra.dz/api/v1"));
    field->setText(typed);
    FIND(QPushButton, save, p.w.get(), QStringLiteral("settingsSave"));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(p.f.state.apiUrl(), stored);
    FIND(QLabel, settingsError, p.w.get(), QStringLiteral("settingsError"));
    QCOMPARE(settingsError->text(), error);
    // A successful save briefly changes the button caption; QTRY then waits for it to revert. A
    // refused save never changes it.
    if (error.isEmpty()) {
        QCOMPARE(save->text(), QStringLiteral("✓ Sauvegardé"));
        QTRY_COMPARE(save->text(), QStringLiteral("Sauvegarder"));
    } else {
        QCOMPARE(save->text(), QStringLiteral("Sauvegarder"));
    }
}

void TestSettings::connectionTest_data()
{
    // 1 and 0 set the fake backend's health reply. -1 leaves it unset, so the request never
    // completes and the screen has to give up on its own.
    QTest::addColumn<int>("answer"); // -1: the server hangs
    QTest::addColumn<QString>("shown");
    QTest::newRow("healthy") << 1 << "✓ Connecté";
    QTest::newRow("error status") << 0 << "✗ Erreur";
    QTest::newRow("hanging server") << -1 << "✗ Erreur";
}

void TestSettings::connectionTest()
{
    QFETCH(int, answer);
    QFETCH(QString, shown);
    SettingsPage p;
    if (answer >= 0)
        p.f.backend.healthAnswer = answer == 1;
    FIND(QPushButton, settingsTabServer, p.w.get(), QStringLiteral("settingsTab_server"));
    QTest::mouseClick(settingsTabServer, Qt::LeftButton);
    // The test uses the edited address, saved or not.
    FIND(QLineEdit, settingsApiUrl, p.w.get(), QStringLiteral("settingsApiUrl"));
    settingsApiUrl->setText(QStringLiteral("http://127.0.0.1:9/api"));
    FIND(QPushButton, test, p.w.get(), QStringLiteral("settingsTestConnection"));
    QCOMPARE(test->text(), QStringLiteral("Tester la connexion"));
    QTest::mouseClick(test, Qt::LeftButton);
    // The request goes to the text in the field, not to the stored address.
    QCOMPARE(p.f.backend.calls.last().url, QStringLiteral("http://127.0.0.1:9/api"));
    // Only the hanging case can be caught in flight: the button shows the in-progress caption and
    // stays disabled until the check ends.
    if (answer < 0) {
        QCOMPARE(test->text(), QStringLiteral("Test en cours..."));
        QVERIFY(!test->isEnabled());
    }
    // The result shows first, then the idle caption returns with the button enabled. The stored
    // address is unchanged, because testing the connection never saves it.
    QTRY_COMPARE(test->text(), shown);
    QTRY_COMPARE(test->text(), QStringLiteral("Tester la connexion"));
    QVERIFY(test->isEnabled());
    QCOMPARE(p.f.state.apiUrl(), QStringLiteral("https://api-qa.mevra.dz/api/v1"));
}

// French starts as the primary button. Choosing Arabic stores the language, turns the application
// right-to-left and retranslates the open screen. Choosing English restores left-to-right and
// relabels the same label object that was found earlier, so widgets are updated in place rather
// than rebuilt.
void TestSettings::languageButtons()
{
    SettingsPage p;
    FIND(QPushButton, settingsTabPreferences, p.w.get(), QStringLiteral("settingsTab_preferences"));
    QTest::mouseClick(settingsTabPreferences, Qt::LeftButton);
    FIND(QLabel, settingsLanguageLabel, p.w.get(), QStringLiteral("settingsLanguageLabel"));
    QCOMPARE(settingsLanguageLabel->text(), QStringLiteral("Langue de l'interface"));
    FIND(QPushButton, settingsLanguageAr, p.w.get(), QStringLiteral("settingsLanguage_ar"));
    QCOMPARE(settingsLanguageAr->text(), QStringLiteral("العربية"));
    FIND(QPushButton, settingsLanguageFr, p.w.get(), QStringLiteral("settingsLanguage_fr"));
    QVERIFY(settingsLanguageFr->property("primary").toBool());
    QTest::mouseClick(settingsLanguageAr, Qt::LeftButton);
    QCOMPARE(p.f.state.language(), QStringLiteral("ar"));
    QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
    QVERIFY(settingsLanguageAr->property("primary").toBool());
    FIND(QPushButton, settingsTabAbout, p.w.get(), QStringLiteral("settingsTab_about"));
    QCOMPARE(settingsTabAbout->text(), QStringLiteral("حول التطبيق"));
    FIND(QPushButton, settingsLanguageEn, p.w.get(), QStringLiteral("settingsLanguage_en"));
    QTest::mouseClick(settingsLanguageEn, Qt::LeftButton);
    QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(settingsLanguageLabel->text(), QStringLiteral("Interface language"));
}

void TestSettings::dataActions()
{
    SettingsPage p;
    FIND(QPushButton, settingsTabData, p.w.get(), QStringLiteral("settingsTab_data"));
    QTest::mouseClick(settingsTabData, Qt::LeftButton);
    // Without a token the refresh does nothing.
    FIND(QPushButton, settingsForcePull, p.w.get(), QStringLiteral("settingsForcePull"));
    QTest::mouseClick(settingsForcePull, Qt::LeftButton);
    QCOMPARE(p.f.backend.count(QStringLiteral("pull")), 0);
    FIND(QPushButton, settingsForceSync, p.w.get(), QStringLiteral("settingsForceSync"));
    QTest::mouseClick(settingsForceSync, Qt::LeftButton);
    // Unlike pull, sync is requested even without a token.
    QCOMPARE(p.f.backend.count(QStringLiteral("syncNow")), 1);

    p.f.signIn();
    // One failing pull answer is queued. The second pull has no queued answer left and ends in the
    // success box.
    p.f.backend.pullAnswers = {Error::fromHttpStatus(500, QStringLiteral("Pull HTTP 500"))};
    QTest::mouseClick(settingsForcePull, Qt::LeftButton);
    // With no edit in the field, the pull goes to the stored address.
    QCOMPARE(p.f.backend.calls.last().url, QStringLiteral("https://api-qa.mevra.dz/api/v1"));
    FIND(QMessageBox, box, p.w.get(), QStringLiteral("settingsPullResult"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Erreur : Pull HTTP 500"));
    // The old box must be gone before the second click, so the next FIND gets the new box and not
    // the closed one.
    box->close();
    QTRY_VERIFY(!p.w->findChild<QMessageBox *>(QStringLiteral("settingsPullResult")));
    QTest::mouseClick(settingsForcePull, Qt::LeftButton);
    FIND(QMessageBox, settingsPullResult, p.w.get(), QStringLiteral("settingsPullResult"));
    QCOMPARE(settingsPullResult->text(), QStringLiteral("Succès !"));
}

// Covers three ways a pull fails against the reference server: an address that accepts no
// connection, an injected error status on one entity type, and a connection dropped mid-answer.
// named is the entity text that the error must mention.
void TestSettings::pullFailureReported_data()
{
    QTest::addColumn<bool>("unreachable"); // the edited address answers nothing
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("named");
    QTest::newRow("unreachable address") << true << QJsonObject() << QStringLiteral("Pull elevage failed");
    QTest::newRow("500 on one entity type")
        << false
        << faultRule(QStringLiteral("/sync/pull"), QStringLiteral("status"), QStringLiteral("animal"))
        << QStringLiteral("Pull animal failed");
    QTest::newRow("dropped connection")
        << false << faultRule(QStringLiteral("/sync/pull"), QStringLiteral("drop"), QStringLiteral("sante"))
        << QStringLiteral("Pull sante failed");
}

// "Pull ↓" runs a full sync on the edited address; the failures it lists make it an error.
void TestSettings::pullFailureReported()
{
    QFETCH(bool, unreachable);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, named);
    // A real server with a live backend replaces the fake one. The token comes from a real login,
    // so only the injected fault or the bad address can make the pull fail.
    RefServerProcess server;
    UiFixture f;
    LiveBackend live(f);
    f.state.setApiUrl(server.apiUrl());
    f.state.setToken(server.login());
    if (!fault.isEmpty())
        server.setFaults({fault});
    auto w = f.window(QStringLiteral("/settings"));
    FIND(QPushButton, settingsTabServer, w.get(), QStringLiteral("settingsTab_server"));
    QTest::mouseClick(settingsTabServer, Qt::LeftButton);
    FIND(QLineEdit, settingsApiUrl, w.get(), QStringLiteral("settingsApiUrl"));
    // The bad address is only typed, never saved; the pull still uses it because it reads the
    // edited field.
    if (unreachable)
        settingsApiUrl->setText(QStringLiteral("http://127.0.0.1:1/api/v1"));
    FIND(QPushButton, settingsTabData, w.get(), QStringLiteral("settingsTab_data"));
    QTest::mouseClick(settingsTabData, Qt::LeftButton);
    FIND(QPushButton, settingsForcePull, w.get(), QStringLiteral("settingsForcePull"));
    QTest::mouseClick(settingsForcePull, Qt::LeftButton);
    // A full sync against the server can take a while, so the wait for the result box is stretched
    // to 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(w->findChild<QMessageBox *>(QStringLiteral("settingsPullResult")), 30000);
    FIND(QMessageBox, box, w.get(), QStringLiteral("settingsPullResult"));
    QVERIFY2(box->text().startsWith(QLatin1String("Erreur : ")), qPrintable(box->text()));
    QVERIFY2(box->text().contains(named), qPrintable(box->text()));
}

// Reads the five about rows as label=value pairs while the profile tab is still the one shown. The
// version must equal the build constant. The framework row is checked only by its label.
void TestSettings::aboutTable()
{
    SettingsPage p;
    QStringList rows;
    for (int i = 0; i < 5; ++i) {
        FIND(QLabel, label, p.w.get(), QStringLiteral("aboutLabel%1").arg(i));
        FIND(QLabel, value, p.w.get(), QStringLiteral("aboutValue%1").arg(i));
        rows << label->text() + QLatin1Char('=') + value->text();
    }
    QCOMPARE(rows.at(0), QStringLiteral("Application=MEVRA Éleveur Desktop"));
    QCOMPARE(rows.at(1), QStringLiteral("Version=") + QLatin1String(hestal::build::version));
    QVERIFY(rows.at(2).startsWith(QLatin1String("Framework=")));
    QCOMPARE(rows.at(3), QStringLiteral("Base de données=SQLite local"));
    QCOMPARE(rows.at(4), QStringLiteral("Sync=Background / 30s"));
}

// A theme switch with the screen open restyles it: the animal count's disc takes the new accent
// and the account status the new success shade.
void TestSettings::themeSwitchRestyles()
{
    // Starting in dark makes the first switch, to light, a real change; the loop then switches
    // back to dark and checks it again.
    SettingsPage p([](UiFixture &f) { f.state.setTheme(QStringLiteral("dark")); });
    FIND(QLabel, animals, p.w.get(), QStringLiteral("profileAnimals"));
    FIND(QLabel, status, p.w.get(), QStringLiteral("profileStatus"));
    // Inside the disc, clear of the centred figure.
    const QPoint disc(6, animals->height() / 2);
    for (const char *theme : {"light", "dark"}) {
        p.f.state.setTheme(QString::fromLatin1(theme));
        QCoreApplication::processEvents();
        const ui::Palette expected = ui::Theme::palette(QString::fromLatin1(theme));
        // The accent is read from a fresh grab, so the check sees what is actually painted after
        // the switch.
        QCOMPARE(animals->grab().toImage().pixelColor(disc), expected.accent);
        QCOMPARE(status->palette().color(QPalette::WindowText), expected.successInk);
    }
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
