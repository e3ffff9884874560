// Settings: profile, server address (save and test), language, data actions, about.
#include "UiFixture.h"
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
    void aboutTable();
};

namespace {
struct SettingsPage {
    UiFixture f;
    std::unique_ptr<ui::MainWindow> w;
    explicit SettingsPage(const std::function<void(UiFixture &)> &prepare = {})
    {
        if (prepare)
            prepare(f);
        w = f.window(QStringLiteral("/settings"));
    }
    template <typename T = QPushButton> T *get(const QString &name) { return find<T>(w.get(), name); }
    QString text(const QString &name) { return get<QLabel>(name)->text(); }
};
} // namespace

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

void TestSettings::profileTab()
{
    SettingsPage empty;
    QCOMPARE(empty.text(QStringLiteral("profileName")), QStringLiteral("0550000000"));
    QCOMPARE(empty.text(QStringLiteral("profileAnimals")), QStringLiteral("0"));
    QCOMPARE(empty.text(QStringLiteral("profileStatus")), QStringLiteral("Compte Actif"));
    QCOMPARE(empty.text(QStringLiteral("profileRole")), QStringLiteral("Breeder"));
    for (const char *field : {"profileLastName", "profileFirstName", "profilePhone", "profileEmail"})
        QCOMPARE(empty.text(QString::fromLatin1(field)), QStringLiteral("Non renseigné"));

    SettingsPage p([](UiFixture &f) {
        f.state.setUserName(QStringLiteral("Karim Ben Ali"));
        f.state.setUserProfile({{QStringLiteral("phoneNumber"), QStringLiteral("0661234567")},
                                {QStringLiteral("email"), QStringLiteral("k@example.dz")},
                                {QStringLiteral("role"), QStringLiteral("Veterinaire")},
                                {QStringLiteral("status"), QStringLiteral("suspended")}});
    });
    QCOMPARE(p.text(QStringLiteral("profileName")), QStringLiteral("Karim Ben Ali"));
    QCOMPARE(p.text(QStringLiteral("profileLastName")), QStringLiteral("Ben Ali"));
    QCOMPARE(p.text(QStringLiteral("profileFirstName")), QStringLiteral("Karim"));
    QCOMPARE(p.text(QStringLiteral("profilePhone")), QStringLiteral("0661234567"));
    QCOMPARE(p.text(QStringLiteral("profileEmail")), QStringLiteral("k@example.dz"));
    QCOMPARE(p.text(QStringLiteral("profileStatus")), QStringLiteral("suspended"));
    QCOMPARE(p.text(QStringLiteral("profileRole")), QStringLiteral("Veterinaire"));
}

void TestSettings::tabsInOrder()
{
    SettingsPage p;
    QStringList labels;
    for (const char *tab : {"profile", "server", "preferences", "data", "about"})
        labels << p.get(QStringLiteral("settingsTab_") + QLatin1String(tab))->text();
    QCOMPARE(labels, (QStringList{QStringLiteral("Profil Agriculteur"), QStringLiteral("Configuration du serveur"), QStringLiteral("Préférences d'affichage"),
                                  QStringLiteral("Gestion des données"), QStringLiteral("À propos")}));
    QVERIFY(p.get(QStringLiteral("settingsTab_profile"))->property("active").toBool());
    QTest::mouseClick(p.get(QStringLiteral("settingsTab_about")), Qt::LeftButton);
    QVERIFY(p.get(QStringLiteral("settingsTab_about"))->property("active").toBool());
    QVERIFY(!p.get(QStringLiteral("settingsTab_profile"))->property("active").toBool());
    QVERIFY(p.get<QLabel>(QStringLiteral("aboutValue0"))->isVisible());
}

void TestSettings::saveAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("error");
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
    QTest::mouseClick(p.get(QStringLiteral("settingsTab_server")), Qt::LeftButton);
    auto *field = p.get<QLineEdit>(QStringLiteral("settingsApiUrl"));
    QCOMPARE(field->text(), QStringLiteral("https://api-qa.mevra.dz/api/v1"));
    field->setText(typed);
    auto *save = p.get(QStringLiteral("settingsSave"));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(p.f.state.apiUrl(), stored);
    QCOMPARE(p.text(QStringLiteral("settingsError")), error);
    if (error.isEmpty()) {
        QCOMPARE(save->text(), QStringLiteral("✓ Sauvegardé"));
        QTRY_COMPARE(save->text(), QStringLiteral("Sauvegarder"));
    } else {
        QCOMPARE(save->text(), QStringLiteral("Sauvegarder"));
    }
}

void TestSettings::connectionTest_data()
{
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
    QTest::mouseClick(p.get(QStringLiteral("settingsTab_server")), Qt::LeftButton);
    // The test uses the edited address, saved or not.
    p.get<QLineEdit>(QStringLiteral("settingsApiUrl"))->setText(QStringLiteral("http://127.0.0.1:9/api"));
    auto *test = p.get(QStringLiteral("settingsTestConnection"));
    QCOMPARE(test->text(), QStringLiteral("Tester la connexion"));
    QTest::mouseClick(test, Qt::LeftButton);
    QCOMPARE(p.f.backend.calls.last().url, QStringLiteral("http://127.0.0.1:9/api"));
    if (answer < 0) {
        QCOMPARE(test->text(), QStringLiteral("Test en cours..."));
        QVERIFY(!test->isEnabled());
    }
    QTRY_COMPARE(test->text(), shown);
    QTRY_COMPARE(test->text(), QStringLiteral("Tester la connexion"));
    QVERIFY(test->isEnabled());
    QCOMPARE(p.f.state.apiUrl(), QStringLiteral("https://api-qa.mevra.dz/api/v1"));
}

void TestSettings::languageButtons()
{
    SettingsPage p;
    QTest::mouseClick(p.get(QStringLiteral("settingsTab_preferences")), Qt::LeftButton);
    QCOMPARE(p.text(QStringLiteral("settingsLanguageLabel")), QStringLiteral("Langue de l'interface"));
    QCOMPARE(p.get(QStringLiteral("settingsLanguage_ar"))->text(), QStringLiteral("العربية"));
    QVERIFY(p.get(QStringLiteral("settingsLanguage_fr"))->property("primary").toBool());
    QTest::mouseClick(p.get(QStringLiteral("settingsLanguage_ar")), Qt::LeftButton);
    QCOMPARE(p.f.state.language(), QStringLiteral("ar"));
    QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
    QVERIFY(p.get(QStringLiteral("settingsLanguage_ar"))->property("primary").toBool());
    QCOMPARE(p.get(QStringLiteral("settingsTab_about"))->text(), QStringLiteral("حول التطبيق"));
    QTest::mouseClick(p.get(QStringLiteral("settingsLanguage_en")), Qt::LeftButton);
    QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(p.text(QStringLiteral("settingsLanguageLabel")), QStringLiteral("Interface language"));
}

void TestSettings::dataActions()
{
    SettingsPage p;
    QTest::mouseClick(p.get(QStringLiteral("settingsTab_data")), Qt::LeftButton);
    // Without a token the refresh does nothing.
    QTest::mouseClick(p.get(QStringLiteral("settingsForcePull")), Qt::LeftButton);
    QCOMPARE(p.f.backend.count(QStringLiteral("pull")), 0);
    QTest::mouseClick(p.get(QStringLiteral("settingsForceSync")), Qt::LeftButton);
    QCOMPARE(p.f.backend.count(QStringLiteral("syncNow")), 1);

    p.f.signIn();
    p.f.backend.pullAnswers = {QStringLiteral("Pull HTTP 500")};
    QTest::mouseClick(p.get(QStringLiteral("settingsForcePull")), Qt::LeftButton);
    QCOMPARE(p.f.backend.calls.last().url, QStringLiteral("https://api-qa.mevra.dz/api/v1"));
    auto *box = p.get<QMessageBox>(QStringLiteral("settingsPullResult"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Erreur : Pull HTTP 500"));
    box->close();
    QTRY_VERIFY(!p.w->findChild<QMessageBox *>(QStringLiteral("settingsPullResult")));
    QTest::mouseClick(p.get(QStringLiteral("settingsForcePull")), Qt::LeftButton);
    QCOMPARE(p.get<QMessageBox>(QStringLiteral("settingsPullResult"))->text(), QStringLiteral("Succès !"));
}

void TestSettings::aboutTable()
{
    SettingsPage p;
    QStringList rows;
    for (int i = 0; i < 5; ++i)
        rows << p.text(QStringLiteral("aboutLabel%1").arg(i)) + QLatin1Char('=') +
                    p.text(QStringLiteral("aboutValue%1").arg(i));
    QCOMPARE(rows.at(0), QStringLiteral("Application=MEVRA Éleveur Desktop"));
    QCOMPARE(rows.at(1), QStringLiteral("Version=0.1.0"));
    QVERIFY(rows.at(2).startsWith(QLatin1String("Framework=")));
    QCOMPARE(rows.at(3), QStringLiteral("Base de données=SQLite local"));
    QCOMPARE(rows.at(4), QStringLiteral("Sync=Background / 30s"));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
