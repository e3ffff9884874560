// The frame around the screens: start screen, router, sidebar, sync badge, offline banner, theme,
// language and direction, sign-out.
#include "UiFixture.h"
#include "ui/shell/OfflineBanner.h"
#include "ui/shell/PlaceholderScreen.h"
#include "ui/shell/Router.h"
#include "ui/shell/ShellFrame.h"
#include "ui/shell/Sidebar.h"
#include "ui/shell/StartScreen.h"
#include "ui/shell/SyncBadge.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace hestal;
using namespace hestal::test;

// Each private slot is one test; the `_data` slots supply rows to their matching test through
// QFETCH.
class TestShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startScreenChoosesSetupOrDashboard_data();
    void startScreenChoosesSetupOrDashboard();
    void routesAndQueries_data();
    void routesAndQueries();
    void unknownPathShowsNotFound_data();
    void unknownPathShowsNotFound();
    void sidebarOrderAndHighlight();
    void languageSwitchRetranslatesAndMirrors();
    void syncBadgeStates_data();
    void syncBadgeStates();
    void syncBadgeClickRule();
    void offlineBanner_data();
    void offlineBanner();
    void userRow_data();
    void userRow();
    void themeSwitchPersists();
    void signOutOpensSetup();
    void refusedTokenDuringSyncOpensSetup();
};

void TestShell::startScreenChoosesSetupOrDashboard_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first start") << false << "/setup";
    QTest::newRow("stored token and address") << true << "/dashboard";
}

// Builds the window directly, without f.window, so it can open "/" and watch the start screen
// before it hands over.
void TestShell::startScreenChoosesSetupOrDashboard()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, expected);
    UiFixture f;
    if (signedIn)
        f.signIn();
    ui::MainWindow w(f.ctx);
    w.show();
    w.open(QStringLiteral("/"));
    // The start screen's labels and its finished signal are checked while it is still showing.
    FIND(ui::StartScreen, start, &w, QStringLiteral("startScreen"));
    FIND(QLabel, splashStatus, &w, QStringLiteral("splashStatus"));
    QCOMPARE(splashStatus->text(), QStringLiteral("Chargement de l'application…"));
    FIND(QLabel, splashVersion, &w, QStringLiteral("splashVersion"));
    QCOMPARE(splashVersion->text(), QStringLiteral("MEVRA v2.0 Beta"));
    QSignalSpy finished(start, &ui::StartScreen::finished);
    // Waits up to 2 s; the signal's first argument is the path it chose.
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.at(0).at(0).toString(), expected);
    QCOMPARE(w.router().current().path, expected);
    // The start screen is replaced, not kept in the history.
    QCOMPARE(w.router().history(), QStringList{expected});
    // The start screen is removed after the signal, not at once, so this is polled.
    QTRY_VERIFY(w.findChild<ui::StartScreen *>() == nullptr);
}

// The "/dashboard/" row shows a trailing slash is dropped, "f%201" shows the id is percent-decoded
// to "f 1", and detail pages highlight the nav entry of their list.
void TestShell::routesAndQueries_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("highlighted");
    QTest::newRow("dashboard") << "/dashboard"
                               << "/dashboard"
                               << ""
                               << "Tableau de Bord"
                               << "nav/dashboard";
    QTest::newRow("trailing slash") << "/dashboard/"
                                    << "/dashboard"
                                    << ""
                                    << "Tableau de Bord"
                                    << "nav/dashboard";
    QTest::newRow("animal detail") << "/animals/detail?id=a-42"
                                   << "/animals/detail"
                                   << "a-42"
                                   << "Animaux"
                                   << "nav/animals";
    QTest::newRow("farm detail") << "/elevages/detail?id=f%201"
                                 << "/elevages/detail"
                                 << "f 1"
                                 << "Élevages"
                                 << "nav/elevages";
    QTest::newRow("collars") << "/iot-monitor"
                             << "/iot-monitor"
                             << ""
                             << "Ruvana"
                             << "nav/iot-monitor";
    QTest::newRow("heat") << "/heat-detection"
                          << "/heat-detection"
                          << ""
                          << "Détection Chaleur"
                          << "nav/heat-detection";
}

void TestShell::routesAndQueries()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(QString, id);
    QFETCH(QString, title);
    QFETCH(QString, highlighted);
    UiFixture f;
    // The detail of an animal the herd does not hold leads back to the list once read: this one
    // is held, so the address stays.
    if (path == QLatin1String("/animals/detail")) {
        // A farm is created first so the animal row has an elevage_id to point at.
        const QString farm = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme")}})
                                 .value(QStringLiteral("id"))
                                 .toString();
        // The ?1 and ?2 placeholders are bound to the row's animal id and the new farm's id.
        f.database.db().execute(QStringLiteral("INSERT INTO animals(id, elevage_id, created_at, updated_at) "
                                               "VALUES (?1, ?2, '2024-01-01', '2024-01-01')"),
                                {id, farm});
    }
    auto w = f.window(address);
    QCOMPARE(w->router().current().path, path);
    QCOMPARE(w->router().current().param(QStringLiteral("id")), id);
    // Every route in these rows shows inside the shell frame.
    QVERIFY(w->shell() && w->currentPage() == w->shell());
    FIND(QLabel, topBarTitle, w->shell()->screen(), QStringLiteral("topBarTitle"));
    QCOMPARE(topBarTitle->text(), title);
    // Only nav/ buttons are checked: the expected one must be active and every other one inactive.
    const auto entries = w->shell()->findChildren<QPushButton *>();
    for (QPushButton *b : entries) {
        if (!b->objectName().startsWith(QLatin1String("nav/")))
            continue;
        QCOMPARE(b->property("active").toBool(), b->objectName() == highlighted);
    }
}

// In French and in English the home button reads "Dashboard"; only Arabic translates it.
void TestShell::unknownPathShowsNotFound_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("home");
    QTest::newRow("fr") << "fr" << QStringLiteral("Cette page est introuvable.")
                        << QStringLiteral("Dashboard");
    QTest::newRow("en") << "en" << QStringLiteral("This page could not be found.")
                        << QStringLiteral("Dashboard");
    QTest::newRow("ar") << "ar" << QStringLiteral("تعذّر العثور على هذه الصفحة.")
                        << QStringLiteral("لوحة القيادة");
}

void TestShell::unknownPathShowsNotFound()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, home);
    UiFixture f;
    f.state.setLanguage(language);
    // The query string stays in the address the page shows.
    auto w = f.window(QStringLiteral("/nowhere?id=3"));
    QCOMPARE(w->currentPage()->objectName(), QStringLiteral("notFoundPage"));
    FIND(QLabel, notFoundCode, w.get(), QStringLiteral("notFoundCode"));
    QCOMPARE(notFoundCode->text(), QStringLiteral("404"));
    FIND(QLabel, notFoundText, w.get(), QStringLiteral("notFoundText"));
    QCOMPARE(notFoundText->text(), text);
    FIND(QLabel, notFoundAddress, w.get(), QStringLiteral("notFoundAddress"));
    QCOMPARE(notFoundAddress->text(), QStringLiteral("/nowhere?id=3"));
    FIND(QPushButton, notFoundHome, w.get(), QStringLiteral("notFoundHome"));
    QCOMPARE(notFoundHome->text(), home);
    // A language switch while the page shows re-translates it.
    f.state.setLanguage(language == QLatin1String("fr") ? QStringLiteral("en") : QStringLiteral("fr"));
    QVERIFY(notFoundText->text() != text);
    QTest::mouseClick(notFoundHome, Qt::LeftButton);
    QCOMPARE(w->router().current().path, QStringLiteral("/dashboard"));
}

// Other buttons in the sidebar, such as the brand, are left out by the nav/ prefix filter.
void TestShell::sidebarOrderAndHighlight()
{
    UiFixture f;
    auto w = f.window(QStringLiteral("/dashboard"));
    QStringList labels;
    for (QPushButton *b : w->shell()->sidebar()->findChildren<QPushButton *>())
        if (b->objectName().startsWith(QLatin1String("nav/")))
            labels << b->text();
    QCOMPARE(labels,
             (QStringList{QStringLiteral("Dashboard"), QStringLiteral("Élevages"),
                          QStringLiteral("Mes Animaux"), QStringLiteral("Calendrier"),
                          QStringLiteral("Inséminations"), QStringLiteral("Suivi des Cycles"),
                          QStringLiteral("Production Laitière"), QStringLiteral("Santé / Traitements"),
                          QStringLiteral("Ruvana"), QStringLiteral("Détection Chaleur"),
                          QStringLiteral("Synchronisation"), QStringLiteral("Paramètres")}));
    // A click opens the entry's screen and moves the highlight.
    FIND(QPushButton, navCycles, w.get(), QStringLiteral("nav/cycles"));
    QTest::mouseClick(navCycles, Qt::LeftButton);
    QCOMPARE(w->router().current().path, QStringLiteral("/cycles"));
    QVERIFY(navCycles->property("active").toBool());
    FIND(QPushButton, navDashboard, w.get(), QStringLiteral("nav/dashboard"));
    QVERIFY(!navDashboard->property("active").toBool());
    // The brand button also leads back to the dashboard.
    FIND(QPushButton, sidebarBrand, w.get(), QStringLiteral("sidebarBrand"));
    QTest::mouseClick(sidebarBrand, Qt::LeftButton);
    QCOMPARE(w->router().current().path, QStringLiteral("/dashboard"));
    // The pending badge beside "Synchronisation".
    FIND(QLabel, badge, w.get(), QStringLiteral("syncPendingBadge"));
    QVERIFY(badge->isHidden());
    f.state.setPendingSyncCount(4);
    QVERIFY(!badge->isHidden());
    QCOMPARE(badge->text(), QStringLiteral("4"));
}

// The direction, the letter spacing of section titles and the font families all follow the
// language, along with the texts.
void TestShell::languageSwitchRetranslatesAndMirrors()
{
    UiFixture f;
    auto w = f.window(QStringLiteral("/sync"));
    FIND(QPushButton, animals, w.get(), QStringLiteral("nav/animals"));
    FIND(QLabel, title, w->shell()->screen(), QStringLiteral("topBarTitle"));
    QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    // Section titles: spaced Latin capitals, joined Arabic letters.
    QLabel *section = nullptr;
    // The last label with role "section" is kept; any one of them is enough.
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->property("role").toString() == QLatin1String("section"))
            section = l;
    QVERIFY(section);
    QVERIFY(section->font().letterSpacing() > 0);
    const QString arabicFace = QStringLiteral("Noto Sans Arabic");
    f.state.setLanguage(QStringLiteral("ar"));
    QCOMPARE(animals->text(), QStringLiteral("حيواناتي"));
    QCOMPARE(title->text(), QStringLiteral("حالة المزامنة"));
    QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
    QCOMPARE(w->layoutDirection(), Qt::RightToLeft);
    // Arabic removes the letter spacing that Latin section titles use.
    QCOMPARE(section->font().letterSpacing(), 0.0);
    // A face drawn for Arabic comes before the system's fallback, and labels keep their sizes.
    QCOMPARE(section->font().pixelSize(), 11);
    QVERIFY(section->font().families().contains(arabicFace));
    f.state.setLanguage(QStringLiteral("en"));
    QCOMPARE(animals->text(), QStringLiteral("My Animals"));
    QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    // Switching back to English puts the spacing and left-to-right direction back.
    QVERIFY(section->font().letterSpacing() > 0);
    f.state.setLanguage(QStringLiteral("fr"));
    QCOMPARE(animals->text(), QStringLiteral("Mes Animaux"));
    QCOMPARE(title->text(), QStringLiteral("État de la Synchronisation"));
}

// Offline wins over a pending count, syncing wins over pending, and a last-sync time shows as
// hours and minutes with the seconds and fraction dropped.
void TestShell::syncBadgeStates_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("lastSynced");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("offline wins over pending") << false << "idle" << 3 << ""
                                               << "offline"
                                               << "Hors ligne"
                                               << "Cliquer pour synchroniser";
    QTest::newRow("syncing") << true << "syncing" << 3 << ""
                             << "syncing"
                             << "Sync en cours…"
                             << "Cliquer pour synchroniser";
    QTest::newRow("pending") << true << "idle" << 3 << ""
                             << "pending"
                             << "3 en attente"
                             << "Cliquer pour synchroniser";
    QTest::newRow("online, never synced") << true << "idle" << 0 << ""
                                          << "online"
                                          << "Synchronisé"
                                          << "Cliquer pour synchroniser";
    QTest::newRow("online with a last sync") << true << "success" << 0 << "2024-03-05T08:15:30.123Z"
                                             << "online"
                                             << "Synchronisé 08:15"
                                             << "Dernière sync : 08:15";
}

// State is set after the window opens, so the badge must follow later changes, not only the state
// it was built with.
void TestShell::syncBadgeStates()
{
    QFETCH(bool, online);
    QFETCH(QString, status);
    QFETCH(int, pending);
    QFETCH(QString, lastSynced);
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);
    UiFixture f;
    auto w = f.window(QStringLiteral("/dashboard"));
    f.state.setOnline(online);
    f.state.setSyncStatus(status);
    f.state.setPendingSyncCount(pending);
    f.state.setLastSyncedAt(lastSynced);
    FIND(ui::SyncBadge, badge, w.get(), QStringLiteral("syncBadge"));
    QCOMPARE(badge->state(), state);
    QCOMPARE(badge->text(), text);
    QCOMPARE(badge->toolTip(), tooltip);
}

// Three clicks must not start a sync: while offline, while the status is "syncing", and while the
// backend reports a run. Only the fourth, online, idle and not running, calls syncNow, so the
// total is 1.
void TestShell::syncBadgeClickRule()
{
    UiFixture f;
    f.signIn();
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::SyncBadge, badge, w.get(), QStringLiteral("syncBadge"));
    f.state.setOnline(false);
    QTest::mouseClick(badge, Qt::LeftButton);
    f.state.setOnline(true);
    f.state.setSyncStatus(QStringLiteral("syncing"));
    QTest::mouseClick(badge, Qt::LeftButton);
    f.state.setSyncStatus(QStringLiteral("idle"));
    f.backend.running = true;
    QTest::mouseClick(badge, Qt::LeftButton);
    QCOMPARE(f.backend.count(QStringLiteral("syncNow")), 0);
    f.backend.running = false;
    QTest::mouseClick(badge, Qt::LeftButton);
    QCOMPARE(f.backend.count(QStringLiteral("syncNow")), 1);
}

// The count picks the plural form (3 modifications, 1 modification). Zero pending shows only the
// heading, and the count is bolded in rich text, with non-breaking spaces around the dash.
void TestShell::offlineBanner_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("text");
    QTest::newRow("three waiting") << "fr" << false << 3
                                   << QStringLiteral(
                                          "Mode hors ligne\u00a0—\u00a0<b>3 modifications</b> en attente de "
                                          "synchronisation");
    QTest::newRow("one waiting") << "fr" << false << 1
                                 << QStringLiteral(
                                        "Mode hors ligne\u00a0—\u00a0<b>1 modification</b> en attente de "
                                        "synchronisation");
    QTest::newRow("nothing waiting") << "fr" << false << 0 << QStringLiteral("Mode hors ligne");
    QTest::newRow("online") << "fr" << true << 3 << QString();
    QTest::newRow("English, one waiting")
        << "en" << false << 1
        << QStringLiteral("Offline mode\u00a0—\u00a0<b>1 change</b> waiting to be synchronised");
    QTest::newRow("Arabic, three waiting")
        << "ar" << false << 3
        << QStringLiteral("وضع عدم الاتصال\u00a0—\u00a0<b>3 تعديلات</b> في انتظار المزامنة");
}

void TestShell::offlineBanner()
{
    QFETCH(QString, language);
    QFETCH(bool, online);
    QFETCH(int, pending);
    QFETCH(QString, text);
    UiFixture f;
    f.state.setLanguage(language);
    auto w = f.window(QStringLiteral("/dashboard"));
    f.state.setPendingSyncCount(pending);
    f.state.setOnline(online);
    FIND(ui::OfflineBanner, banner, w.get(), QStringLiteral("offlineBanner"));
    // The banner is visible only while offline; when online there is no text to check.
    QCOMPARE(banner->isVisible(), !online);
    if (online)
        return;
    QCOMPARE(banner->text(), text);
    // Across the whole window, above the sidebar as well as the screen.
    QCoreApplication::processEvents();
    FIND(QWidget, sidebar, w.get(), QStringLiteral("sidebar"));
    // Both rectangles are mapped into window coordinates, so they can be compared: the banner must
    // span the full window width and end above the sidebar's top.
    const QRect bannerRect(banner->mapTo(w.get(), QPoint(0, 0)), banner->size());
    const QRect sidebarRect(sidebar->mapTo(w.get(), QPoint(0, 0)), sidebar->size());
    QCOMPARE(bannerRect.width(), w->width());
    QVERIFY2(
        bannerRect.bottom() < sidebarRect.top(),
        qPrintable(
            QStringLiteral("banner %1, sidebar top %2").arg(bannerRect.bottom()).arg(sidebarRect.top())));
}

// The avatar letter is the name's first character, upper-cased when it is lower case. An empty
// name gives "?" and the default label, and accented and Arabic initials stay as they are.
void TestShell::userRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty name") << ""
                                << "?"
                                << "Éleveur";
    QTest::newRow("a name") << "karim Benali"
                            << "K"
                            << "karim Benali";
    QTest::newRow("first and last name") << "Éleveur Démo"
                                         << "É"
                                         << "Éleveur Démo";
    QTest::newRow("Arabic name") << "كريم"
                                 << "ك"
                                 << "كريم";
}

// The window is built directly so the labels can be read before markRestored.
void TestShell::userRow()
{
    QFETCH(QString, name);
    QFETCH(QString, letter);
    QFETCH(QString, shown);
    UiFixture f;
    f.state.setUserName(name);
    ui::MainWindow w(f.ctx);
    w.show();
    w.open(QStringLiteral("/dashboard"));
    // Until the stored state is restored both read "…".
    FIND(QLabel, avatar, &w, QStringLiteral("avatar"));
    QCOMPARE(avatar->text(), QStringLiteral("…"));
    FIND(QLabel, userName, &w, QStringLiteral("userName"));
    QCOMPARE(userName->text(), QStringLiteral("…"));
    w.markRestored();
    QCOMPARE(avatar->text(), letter);
    QCOMPARE(userName->text(), shown);
    // A usual name fits the sidebar whole, without an ellipsis.
    QCoreApplication::processEvents();
    // The name's pixel width must fit the label's contents width, so it is not cut off.
    QVERIFY2(userName->fontMetrics().horizontalAdvance(shown) <= userName->contentsRect().width(),
             qPrintable(QStringLiteral("%1 px for a name of %2 px")
                            .arg(userName->contentsRect().width())
                            .arg(userName->fontMetrics().horizontalAdvance(shown))));
    FIND(QToolButton, logoutButton, &w, QStringLiteral("logoutButton"));
    QCOMPARE(logoutButton->toolTip(), QStringLiteral("Déconnexion"));
}

// The default theme is dark, and the tooltip names the theme a click would switch to. Switching to
// light changes the application style sheet.
void TestShell::themeSwitchPersists()
{
    UiFixture f;
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(QToolButton, sw, w.get(), QStringLiteral("themeSwitch"));
    QCOMPARE(f.state.theme(), QStringLiteral("dark"));
    QCOMPARE(sw->toolTip(), QStringLiteral("Mode clair"));
    QTest::mouseClick(sw, Qt::LeftButton);
    QCOMPARE(f.state.theme(), QStringLiteral("light"));
    QCOMPARE(sw->toolTip(), QStringLiteral("Mode sombre"));
    QVERIFY(qApp->styleSheet().contains(QLatin1String("#f1f5f9")));
    // The choice survives a restart.
    MemorySecretStore secrets;
    // A new AppState over the same storage, with a fresh secret store, reads "light" back, so the
    // theme is kept in storage, not in the secrets.
    AppState again(f.storage, secrets, QString());
    QCOMPARE(again.theme(), QStringLiteral("light"));
    QTest::mouseClick(sw, Qt::LeftButton);
    QCOMPARE(f.state.theme(), QStringLiteral("dark"));
}

// Signing out clears the token, the user name and the stored auth_token secret, but keeps the API
// address.
void TestShell::signOutOpensSetup()
{
    UiFixture f;
    f.signIn();
    f.state.setUserName(QStringLiteral("Karim"));
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(QToolButton, logoutButton, w.get(), QStringLiteral("logoutButton"));
    QTest::mouseClick(logoutButton, Qt::LeftButton);
    QCOMPARE(w->router().current().path, QStringLiteral("/setup"));
    QCOMPARE(w->currentPage()->objectName(), QStringLiteral("setupScreen"));
    QVERIFY(f.state.token().isEmpty());
    QVERIFY(f.state.userName().isEmpty());
    QVERIFY(!f.secrets.values().contains(QStringLiteral("auth_token")));
    // The server address and preferences stay.
    QCOMPARE(f.state.apiUrl(), QStringLiteral("https://api-qa.mevra.dz/api/v1"));
}

void TestShell::refusedTokenDuringSyncOpensSetup()
{
    UiFixture f;
    f.signIn();
    // What the sync controller does when the server answers 401 during a run.
    f.backend.onSyncNow = [&] {
        f.state.setSyncStatus(QStringLiteral("error"));
        f.state.setLastSyncErrors({QStringLiteral("Session expirée — veuillez vous reconnecter.")});
        f.state.logout();
    };
    // Two pending changes are set before the sync button is clicked.
    auto w = f.window(QStringLiteral("/sync"));
    f.state.setPendingSyncCount(2);
    FIND(QPushButton, syncPushButton, w.get(), QStringLiteral("syncPushButton"));
    QTest::mouseClick(syncPushButton, Qt::LeftButton);
    QCOMPARE(w->router().current().path, QStringLiteral("/setup"));
    QCOMPARE(w->currentPage()->objectName(), QStringLiteral("setupScreen"));
}

// QTEST_MAIN provides main(). The moc include is needed because TestShell is a Q_OBJECT class
// defined in this .cpp file.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
