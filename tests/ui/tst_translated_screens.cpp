// Every screen that takes its texts from the dictionary, shown in English and in Arabic, reads no
// French: no dictionary text left in its French form and no fixed French text of the interface
// sources, in any state the screen is driven through.
#include "UiFixture.h"
#include "core/db/Breeds.h"
#include "tst_translated_screens/ShownTexts.h"
#include "ui/notifications/NotificationBell.h"
#include "ui/notifications/NotificationCard.h"
#include "ui/notifications/NotificationPanel.h"
#include "ui/shell/ScreenRegistry.h"
#include "ui/shell/ShellFrame.h"
#include "ui/shell/StartScreen.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace hestal;
using namespace hestal::test;

namespace {

// Routes whose screens keep fixed French texts in every language, by design.
const QStringList kFrenchOnlyRoutes{QStringLiteral("/elevages/detail"), QStringLiteral("/animals/detail"),
                                    QStringLiteral("/cycles")};

// Fixed texts that read the same in every language: names, the language names of the settings,
// versions, and the role the profile always shows in its English form.
const QStringList kNeutralTexts =
    QStringList{QStringLiteral("MEVRA"), QStringLiteral("MEVRA v2.0 Beta"), QStringLiteral("Ruvana"),
                QStringLiteral("Français"), QStringLiteral("العربية"), QStringLiteral("English"),
                QStringLiteral("C++20 · Qt 6 Widgets · SQLite"), QStringLiteral("Breeder"),
                // The heat simulator's formula and card heading.
                QStringLiteral("HS = Σ(w·x̃) / 3"), QStringLiteral("Presets"),
                // Texts the health screen keeps in French in every language.
                QStringLiteral("Animal, vétérinaire, description…"), QStringLiteral("Répartition par type"),
                QStringLiteral("Modifier l'événement"), QStringLiteral("Supprimer cet événement ?"),
                // Texts the milk screen keeps in French in every language.
                QStringLiteral("Rechercher une vache…"), QStringLiteral("Rechercher…")}
    // A breed is stored as its shown name, the same in every language.
    + animalBreeds();

// The interface sources, found from the test fixtures' folder of the same checkout.
QString uiSourceDir()
{
    return hestal::test::sourcePath(QStringLiteral("src/ui"));
}

const QList<SourceLiteral> &uiLiterals()
{
    // A function-local static, so the sources are scanned once per test process, on first use, and
    // every noFrenchLeft row shares the result.
    static const QList<SourceLiteral> literals = sourceLiterals(uiSourceDir());
    return literals;
}

// Collects the leaks of every step a screen is driven through, each once, with the first step
// that showed it.
struct Reader {
    // Built from the dictionary, the language shown, the literals of the sources and the neutral
    // texts. leaks() returns the shown texts that read as French.
    FrenchLeakFinder finder;
    QStringList leaks;
    // Leaks already recorded, so a text that stays on screen across many steps is reported once,
    // tagged with the first step that showed it.
    QSet<QString> seen;

    void look(const QString &step)
    {
        // Lets queued updates, such as a language switch or state signals, reach the widgets
        // before their texts are read.
        QCoreApplication::processEvents();
        for (const QString &leak : finder.leaks(shownTexts()))
            if (!seen.contains(leak)) {
                seen.insert(leak);
                leaks << leak + QStringLiteral(" [") + step + QLatin1Char(']');
            }
    }
};

void addEntry(Database &db, const QString &key, const QString &op, const QString &status,
              const QVariant &error)
{
    // ?1 serves as both the idempotency key and the entity id. The entity type is always 'animal'
    // and attempts is 1. A null error leaves error_message empty for the pending entry.
    db.execute(
        QStringLiteral("INSERT INTO change_log(idempotency_key, entity_type, entity_id, operation, status, "
                       "attempts, error_message, created_at) VALUES (?1, 'animal', ?1, ?2, ?3, 1, ?4, "
                       "'2024-03-05 08:00:00')"),
        {key, op, status, error});
}

void addNotification(Database &db, const QString &id, const QString &type)
{
    // Only the id and the type vary; every notification is unread, has the same title and message,
    // and links to /cycles.
    db.execute(
        QStringLiteral("INSERT INTO notifications(id, type, title, message, link, read, created_at) "
                       "VALUES (?1, ?2, 'Lola 042', 'HS 82%', '/cycles', 0, '2024-03-05T08:00:00.000Z')"),
        {id, type});
}

// Work waiting, records in conflict of every kind, alerts: every part of the shell has something
// to show.
void seed(UiFixture &f)
{
    // One pending create and two failed changes, each with its own error text, so the queue and
    // its error lines have rows to show.
    addEntry(f.database.db(), QStringLiteral("c1"), QStringLiteral("CREATE"), QStringLiteral("pending"), {});
    addEntry(f.database.db(), QStringLiteral("u1"), QStringLiteral("UPDATE"), QStringLiteral("failed"),
             QStringLiteral("Push HTTP 500"));
    addEntry(f.database.db(), QStringLiteral("d1"), QStringLiteral("DELETE"), QStringLiteral("failed"),
             QStringLiteral("Failed to fetch"));
    // One conflict for each entity type, with id "<type>-1". driveSync later resolves "sante-1"
    // through its keep-local button.
    for (const char *type : {"elevage", "animal", "cycle", "insemination", "milk_production", "sante"})
        f.backend.conflictList.append(
            QJsonObject{{QStringLiteral("entityType"), QLatin1String(type)},
                        {QStringLiteral("entityId"), QString(QLatin1String(type) + QStringLiteral("-1"))}});
    addNotification(f.database.db(), QStringLiteral("h1"), QStringLiteral("health_alert"));
    addNotification(f.database.db(), QStringLiteral("i1"), QStringLiteral("info"));
    // The role is stored in French. The profile is expected to show its English form, "Breeder",
    // which is why that word is in kNeutralTexts.
    f.state.setUserProfile({{QStringLiteral("role"), QStringLiteral("Eleveur")},
                            {QStringLiteral("status"), QStringLiteral("granted")}});
}

// The frame around every working screen: sidebar, badge, banner, theme, bell panel and card.
void driveShell(UiFixture &f, ui::MainWindow &w, Reader &r)
{
    // A count of 3 and then 1 reads both the plural and the singular wording of waiting changes,
    // offline and then online.
    f.state.setPendingSyncCount(3);
    f.state.setOnline(false);
    r.look(QStringLiteral("offline, 3 waiting"));
    f.state.setPendingSyncCount(1);
    r.look(QStringLiteral("offline, 1 waiting"));
    f.state.setOnline(true);
    r.look(QStringLiteral("online, 1 waiting"));
    f.state.setSyncStatus(QStringLiteral("syncing"));
    r.look(QStringLiteral("syncing"));
    f.state.setSyncStatus(QStringLiteral("idle"));
    f.state.setPendingSyncCount(0);
    // The status returns to idle with nothing waiting and a last-sync time, so the synced wording
    // is shown.
    f.state.setLastSyncedAt(QStringLiteral("2024-03-05T08:15:30.123Z"));
    r.look(QStringLiteral("synced"));
    f.state.setTheme(QStringLiteral("light"));
    r.look(QStringLiteral("light theme"));

    FIND(ui::NotificationBell, bell, &w, QStringLiteral("notificationBell"));
    // The bell's panel is opened, switched to its reproduction tab, then hidden before the pop-up
    // card is checked, so each is read on its own.
    QTest::mouseClick(bell, Qt::LeftButton);
    r.look(QStringLiteral("notification panel"));
    QVERIFY(bell->panel());
    FIND(QPushButton, reproduction, bell->panel(), QStringLiteral("notifTabReproduction"));
    QTest::mouseClick(reproduction, Qt::LeftButton);
    r.look(QStringLiteral("reproduction tab"));
    bell->panel()->hide();
    w.shell()->card()->check();
    r.look(QStringLiteral("pop-up card"));
}

void driveSync(UiFixture &f, ui::MainWindow &w, Reader &r)
{
    // One sync error, then the running, offline and synced states, each read in turn.
    f.state.setLastSyncErrors({QStringLiteral("Push HTTP 422")});
    r.look(QStringLiteral("errors"));
    f.state.setSyncStatus(QStringLiteral("syncing"));
    r.look(QStringLiteral("running"));
    f.state.setSyncStatus(QStringLiteral("idle"));
    f.state.setOnline(false);
    r.look(QStringLiteral("offline"));
    f.state.setOnline(true);
    f.state.setLastSyncedAt(QStringLiteral("2024-03-05T08:15:30.123Z"));
    r.look(QStringLiteral("synced"));
    // Pulls are held in pendingPulls rather than answered, so the refreshing state stays on screen
    // while it is read. The held pull is then completed with no errors.
    f.backend.answerPulls = false;
    FIND(QPushButton, pull, &w, QStringLiteral("syncPullButton"));
    QTest::mouseClick(pull, Qt::LeftButton);
    r.look(QStringLiteral("refreshing"));
    QVERIFY(!f.backend.pendingPulls.isEmpty());
    f.backend.pendingPulls.takeFirst()(Result<QList<Error>>(QList<Error>{}));
    FIND(QPushButton, clear, &w, QStringLiteral("syncClearQueue"));
    QTest::mouseClick(clear, Qt::LeftButton);
    r.look(QStringLiteral("queue cleared"));
    // The conflict list is emptied before the click, so whatever the screen loads after resolving
    // finds no conflicts left.
    f.backend.conflictList = {};
    FIND(QPushButton, keep, &w, QStringLiteral("conflictKeepLocal_sante-1"));
    QTest::mouseClick(keep, Qt::LeftButton);
    r.look(QStringLiteral("conflicts resolved"));
}

void driveSettings(UiFixture &f, ui::MainWindow &w, Reader &r)
{
    for (const char *tab : {"profile", "server", "preferences", "data", "about"}) {
        FIND(QPushButton, button, &w, QStringLiteral("settingsTab_") + QLatin1String(tab));
        QTest::mouseClick(button, Qt::LeftButton);
        r.look(QStringLiteral("tab ") + QLatin1String(tab));
    }
    // The loop ended on the about tab, so the server tab is opened again before its fields are
    // looked up.
    FIND(QPushButton, serverTab, &w, QStringLiteral("settingsTab_server"));
    QTest::mouseClick(serverTab, Qt::LeftButton);
    FIND(QLineEdit, url, &w, QStringLiteral("settingsApiUrl"));
    FIND(QPushButton, save, &w, QStringLiteral("settingsSave"));
    FIND(QPushButton, test, &w, QStringLiteral("settingsTestConnection"));
    // A plain-HTTP address on the local network is refused on save, and the https address is
    // accepted, giving both messages.
    url->setText(QStringLiteral("http://192.168.1.20:3000"));
    QTest::mouseClick(save, Qt::LeftButton);
    r.look(QStringLiteral("address refused"));
    url->setText(QStringLiteral("https://farm.mevra-test.dz/api/v1"));
    QTest::mouseClick(save, Qt::LeftButton);
    r.look(QStringLiteral("address saved"));
    // With no health answer the test stays pending. The button's text changes when testing starts,
    // and QTRY waits until it changes again, to the failed wording.
    f.backend.healthAnswer.reset(); // the server never answers
    QTest::mouseClick(test, Qt::LeftButton);
    r.look(QStringLiteral("testing"));
    const QString testing = test->text();
    QTRY_VERIFY(test->text() != testing);
    r.look(QStringLiteral("test failed"));
    // The next test succeeds, but the button is clicked only once it is enabled again.
    f.backend.healthAnswer = true;
    QTRY_VERIFY(test->isEnabled());
    QTest::mouseClick(test, Qt::LeftButton);
    r.look(QStringLiteral("test passed"));

    FIND(QPushButton, dataTab, &w, QStringLiteral("settingsTab_data"));
    QTest::mouseClick(dataTab, Qt::LeftButton);
    // The forced pull fails with an HTTP 500. Its result box is read and then closed, so it does
    // not stay open over later steps.
    f.backend.pullAnswers = {Error::fromHttpStatus(500, QStringLiteral("Pull HTTP 500"))};
    FIND(QPushButton, pull, &w, QStringLiteral("settingsForcePull"));
    QTest::mouseClick(pull, Qt::LeftButton);
    r.look(QStringLiteral("refresh failed"));
    FIND(QMessageBox, box, &w, QStringLiteral("settingsPullResult"));
    box->close();
}

void driveSetup(UiFixture &f, ui::MainWindow &w, Reader &r)
{
    FIND(QToolButton, eye, &w, QStringLiteral("setupPasswordEye"));
    QTest::mouseClick(eye, Qt::LeftButton);
    r.look(QStringLiteral("password shown"));
    FIND(QToolButton, theme, &w, QStringLiteral("setupThemeSwitch"));
    QTest::mouseClick(theme, Qt::LeftButton);
    r.look(QStringLiteral("light theme"));

    FIND(QLineEdit, url, &w, QStringLiteral("setupServerUrl"));
    FIND(QLineEdit, phone, &w, QStringLiteral("setupPhone"));
    FIND(QLineEdit, password, &w, QStringLiteral("setupPassword"));
    FIND(QPushButton, submit, &w, QStringLiteral("setupSubmit"));
    // The phone and password are typed so that submit gets past them. The plain-HTTP address is
    // refused first; then an https address meets a 401 with reason invalid_credentials.
    url->setText(QStringLiteral("http://192.168.1.20:3000/api/v1"));
    QTest::keyClicks(phone, QStringLiteral("0661234567"));
    QTest::keyClicks(password, QStringLiteral("secret"));
    QTest::mouseClick(submit, Qt::LeftButton);
    r.look(QStringLiteral("plain HTTP refused"));
    url->setText(QStringLiteral("https://api-qa.mevra.dz/api/v1"));
    f.backend.signInAnswer = [](const QString &) {
        return Result<void>(Error::fromHttpStatus(401, QStringLiteral("invalid_credentials"))
                                .setReason(QStringLiteral("invalid_credentials")));
    };
    QTest::mouseClick(submit, Qt::LeftButton);
    r.look(QStringLiteral("sign-in refused"));

    // Sign-in now succeeds and the first pull is held, so the downloading state can be read. It is
    // then failed with a network error to show the failure wording.
    f.backend.signInAnswer = [](const QString &) { return Result<void>(); };
    f.backend.answerPulls = false;
    QTest::mouseClick(submit, Qt::LeftButton);
    r.look(QStringLiteral("downloading"));
    QVERIFY(!f.backend.pendingPulls.isEmpty());
    f.backend.pendingPulls.takeFirst()(Error(ErrorKind::Network, QStringLiteral("Failed to fetch")));
    r.look(QStringLiteral("download failed"));
}

} // namespace

class TestTranslatedScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sourcesAreRead();
    void finder_data();
    void finder();
    void noFrenchLeft_data();
    void noFrenchLeft();
};

void TestTranslatedScreens::sourcesAreRead()
{
    // The fixed texts come from the sources the window is built from: a literal known to be there
    // is found, at its file, with its escapes decoded.
    const QList<SourceLiteral> &literals = uiLiterals();
    const auto has = [&](const QString &text, const QString &file) {
        return std::any_of(literals.begin(), literals.end(), [&](const SourceLiteral &l) {
            // where has the form "file:line", so the prefix test matches the file name exactly and
            // not a longer name that ends the same way.
            return l.text == text && l.where.startsWith(file + QLatin1Char(':'));
        });
    };
    QVERIFY2(has(QStringLiteral("Ruvana"), QStringLiteral("Screens.cpp")), qPrintable(uiSourceDir()));
    // "●" is not ASCII, so finding it shows that escapes in the source literal were decoded.
    QVERIFY(has(QStringLiteral("●"), QStringLiteral("NotificationPanel.cpp")));
}

void TestTranslatedScreens::finder_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<bool>("leaks");
    // Each row gives the language on screen, the shown text, an optional source literal and
    // whether a leak is expected. The rows cover a dictionary French text, counts and upper case,
    // a rich-text line, literals with %1/%2 matched inside a composed text, a literal inside a
    // longer word, English literals and a neutral name.
    QTest::newRow("dictionary text left in French") << "ar"
                                                    << "Hors ligne"
                                                    << "" << true;
    QTest::newRow("the language's own text") << "en"
                                             << "Offline"
                                             << "" << false;
    QTest::newRow("French text with a count") << "en"
                                              << "Synchroniser (3)"
                                              << "" << true;
    QTest::newRow("French text upper-cased") << "ar"
                                             << "SANTÉ"
                                             << "" << true;
    QTest::newRow("French line of rich text") << "en"
                                              << "<b>Aucune notification</b><br>No alerts in this channel"
                                              << "" << true;
    QTest::newRow("fixed text of the sources") << "en"
                                               << "Principal"
                                               << "Principal" << true;
    QTest::newRow("fixed text with arguments")
        << "ar"
        << "وضع عدم الاتصال\u00a0—\u00a0<b>3 modifications</b> en attente de synchronisation"
        << "\u00a0—\u00a0<b>%1 modification%2</b> en attente de synchronisation" << true;
    QTest::newRow("fixed text inside a longer word") << "en"
                                                     << "Principality"
                                                     << "Principal" << false;
    QTest::newRow("fixed text that is the language's own") << "en"
                                                           << "Dashboard"
                                                           << "Dashboard" << false;
    QTest::newRow("name the same in every language") << "ar"
                                                     << "Ruvana"
                                                     << "Ruvana" << false;
}

void TestTranslatedScreens::finder()
{
    QFETCH(QString, language);
    QFETCH(QString, shown);
    QFETCH(QString, literal);
    QFETCH(bool, leaks);
    QList<SourceLiteral> literals;
    // An empty literal leaves the source list empty, so only the dictionary can report the text.
    if (!literal.isEmpty())
        literals.append({literal, QStringLiteral("Test.cpp:1")});
    const FrenchLeakFinder finder(Dictionary::builtIn(), language, literals, kNeutralTexts);
    // The shown text is passed with the widget it came from, written as class#name.
    const QStringList found = finder.leaks({{shown, QStringLiteral("QLabel#test")}});
    // Passes when "something found" matches "leak expected"; on failure the message lists what was
    // found.
    QVERIFY2(found.isEmpty() != leaks, qPrintable(found.join(QLatin1Char('\n'))));
}

void TestTranslatedScreens::noFrenchLeft_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("switched"); // opened in French, then switched
    // Every registered screen except the French-only routes gets four rows: opened in English,
    // opened in Arabic, and opened in French and then switched to each of them. Row names look
    // like "/sync en" or "/sync fr-then-ar".
    for (const ui::ScreenEntry &r : ui::screenRegistry()) {
        const QString route = QString::fromLatin1(r.path);
        if (kFrenchOnlyRoutes.contains(route))
            continue;
        for (const char *language : {"en", "ar"}) {
            QTest::addRow("%s %s", r.path, language) << route << QString::fromLatin1(language) << false;
            QTest::addRow("%s fr-then-%s", r.path, language)
                << route << QString::fromLatin1(language) << true;
        }
    }
}

void TestTranslatedScreens::noFrenchLeft()
{
    QFETCH(QString, route);
    QFETCH(QString, language);
    QFETCH(bool, switched);
    UiFixture f;
    // /setup is the sign-in screen itself, so only the other routes start signed in.
    if (route != QLatin1String("/setup"))
        f.signIn();
    seed(f);
    // Unswitched rows set the language before the screen is built. Switched rows set it after the
    // screen is shown, so the screen must retranslate while already on display.
    if (!switched)
        f.state.setLanguage(language);
    Reader r{FrenchLeakFinder(Dictionary::builtIn(), language, uiLiterals(), kNeutralTexts), {}, {}};

    // The start route is the StartScreen alone, at the main window's first size. It is read while
    // loading and again once finished() is emitted, which QSignalSpy::wait allows up to 5 s by
    // default.
    if (route == QLatin1String("/")) {
        ui::StartScreen start(f.ctx);
        start.resize(ui::MainWindow::kInitialWidth, ui::MainWindow::kInitialHeight);
        start.show();
        QSignalSpy finished(&start, &ui::StartScreen::finished);
        start.begin();
        if (switched)
            f.state.setLanguage(language);
        r.look(QStringLiteral("loading"));
        QVERIFY(finished.wait());
        r.look(QStringLiteral("ready"));
    } else {
        auto w = f.window(route);
        if (switched)
            f.state.setLanguage(language);
        r.look(QStringLiteral("opened"));
        if (route == QLatin1String("/setup")) {
            driveSetup(f, *w, r);
        } else {
            // /sync and /settings are first driven through their own states; every working screen
            // then also drives the shell around it.
            if (route == QLatin1String("/sync"))
                driveSync(f, *w, r);
            else if (route == QLatin1String("/settings"))
                driveSettings(f, *w, r);
            // A failed FIND or QVERIFY inside a drive function returns only from that function, so
            // the test stops here instead of going on with missing widgets.
            if (QTest::currentTestFailed())
                return;
            driveShell(f, *w, r);
        }
        if (QTest::currentTestFailed())
            return;
    }
    // QtTest cuts long failure messages: the leaks go to the log one per line.
    for (const QString &leak : std::as_const(r.leaks))
        qInfo().noquote() << leak;
    // Fails once for all the leaks gathered over every step, after each one has been logged.
    QVERIFY2(r.leaks.isEmpty(), "French text on screen, listed above");
}

QTEST_MAIN(TestTranslatedScreens)
#include "tst_translated_screens.moc"
