// The bell with its panel and the pop-up card, on the notifications table.
#include "UiFixture.h"
#include "core/util/Error.h"
#include "ui/kit/Tr.h"
#include "ui/notifications/NotificationBell.h"
#include "ui/notifications/NotificationCard.h"
#include "ui/notifications/NotificationFormat.h"
#include "ui/notifications/NotificationPanel.h"
#include "ui/shell/ShellFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace hestal;
using namespace hestal::test;

// Tests the notification helpers (age texts, counted forms, badge text, card choice) and the bell,
// panel and pop-up card built by a window from UiFixture on the notifications table.
class TestNotifications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each `_data` slot fills a table of rows, and QtTest runs the slot of the same name once per
    // row, fetching the columns with QFETCH.
    void ages_data();
    void ages();
    void countedTexts_data();
    void countedTexts();
    void badgeText_data();
    void badgeText();
    void bellRunsGeneratorAndCounts();
    void bellBadgeLeavesIconReadable_data();
    void bellBadgeLeavesIconReadable();
    void failingGeneratorKeepsLastCount();
    void generatorRunsWhenShellShown();
    void generatorRestsWhileShellHidden();
    void panelTabsRowsAndFooter();
    void panelEmptyTexts();
    void reproductionTabReadsItsOwnChannel();
    void rowClickMarksReadAndOpensLink();
    void markAllRead();
    void failingListKeepsPanel();
    void cardPicksByPriorityThenNewest();
    void cardViewAndLater();
    void previewShortcut();
    void cardCornerFollowsDirection();
    void cardFitsItsTextsInEveryLanguage_data();
    void cardFitsItsTextsInEveryLanguage();
};

namespace {
// Stores one notification with title "Titre <id>" and message "Message <id>", so a test can check
// a row's texts from its id alone. The row is unread by default and links to "/cycles" unless
// another link is given. The values bind in order to the positional parameters ?1 to ?7.
void addNotification(Database &db, const QString &id, const QString &type, const QString &createdAt,
                     int read = 0, const QString &link = QStringLiteral("/cycles"))
{
    db.execute(QStringLiteral("INSERT INTO notifications(id, type, title, message, link, read, created_at) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
               {id, type, QString(QStringLiteral("Titre ") + id), QString(QStringLiteral("Message ") + id),
                link, read, createdAt});
}

// Counts unread rows straight from the table, independently of the bell, so a test can compare
// what was written with what the bell shows.
int unread(Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE read = 0")).toInt();
}

// Reads each row's id from its object name "notifRow_<id>", where mid(9) drops the nine-character
// prefix. The list follows findChildren order, so the order checks below rely on rows being
// created in the order they are shown.
QStringList rowIds(QWidget *panel)
{
    QStringList ids;
    for (QWidget *w : panel->findChildren<QWidget *>())
        if (w->objectName().startsWith(QLatin1String("notifRow_")))
            ids << w->objectName().mid(9);
    return ids;
}
} // namespace

// The rows sit on the edges of the age buckets, each timestamp given as an offset from the
// fixture's now.
void TestNotifications::ages_data()
{
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("shown");
    // The fixture's now is 2024-03-05T08:15:30.123Z.
    QTest::newRow("59 s") << "2024-03-05T08:14:31.123Z"
                          << "À l'instant";
    // Exactly 60 s before now is the first whole minute.
    QTest::newRow("1 min") << "2024-03-05T08:14:30.123Z"
                           << "Il y a 1 min";
    // 59 min 30.123 s before now still shows 59, so minutes are truncated, not rounded.
    QTest::newRow("59 min") << "2024-03-05T07:16:00.000Z"
                            << "Il y a 59 min";
    // Exactly one hour switches from minutes to hours.
    QTest::newRow("1 h") << "2024-03-05T07:15:30.123Z"
                         << "Il y a 1h";
    // 23 h 59 min 30.123 s before now shows 23h, so a day needs a full 24 hours.
    QTest::newRow("23 h") << "2024-03-04T08:16:00.000Z"
                          << "Il y a 23h";
    // 3 days and 15 minutes before now shows 3j.
    QTest::newRow("3 days") << "2024-03-02T08:00:00.000Z"
                            << "Il y a 3j";
}

// The age is computed from the fixture clock's now, not the wall clock, so the expected texts hold
// whenever the test runs.
void TestNotifications::ages()
{
    QFETCH(QString, createdAt);
    QFETCH(QString, shown);
    UiFixture f;
    ui::Tr tr(f.lang, nullptr);
    QCOMPARE(ui::notif::age(createdAt, f.clock.now(), tr), shown);
}

// Builds three rows per count, one each for Arabic, French and English, with the expected minutes,
// days and footer texts.
void TestNotifications::countedTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("footer");
    // Expected Arabic forms for one count; the texts are given literally because each plural class
    // takes its own wording.
    struct Arabic {
        int n;
        const char *minutes, *days, *footer;
    };
    // Arabic: zero, one, two, few (3..10), many (11..99), other (100).
    const Arabic arabic[] = {
        {0, "منذ 0 دقيقة", "منذ 0 يوم", "0 إشعار"},         {1, "منذ دقيقة", "منذ يوم", "1 إشعار"},
        {2, "منذ دقيقتين", "منذ يومين", "إشعاران"},         {3, "منذ 3 دقائق", "منذ 3 أيام", "3 إشعارات"},
        {7, "منذ 7 دقائق", "منذ 7 أيام", "7 إشعارات"},      {10, "منذ 10 دقائق", "منذ 10 أيام", "10 إشعارات"},
        {11, "منذ 11 دقيقة", "منذ 11 يومًا", "11 إشعارًا"},   {26, "منذ 26 دقيقة", "منذ 26 يومًا", "26 إشعارًا"},
        {100, "منذ 100 دقيقة", "منذ 100 يوم", "100 إشعار"},
    };
    // The French and English rows are derived from the count rather than listed. For example, n =
    // 3 gives "Il y a 3 min", "Il y a 3j" and "3 notifications" in French, and "3 min ago", "3d
    // ago" and "3 notifications" in English.
    for (const Arabic &a : arabic) {
        const QString n = QString::number(a.n);
        QTest::addRow("ar %d", a.n) << "ar" << a.n << QString::fromUtf8(a.minutes)
                                    << QString::fromUtf8(a.days) << QString::fromUtf8(a.footer);
        // French counts 0 and 1 in the singular, English only 1.
        QTest::addRow("fr %d", a.n) << "fr" << a.n << QStringLiteral("Il y a %1 min").arg(n)
                                    << QStringLiteral("Il y a %1j").arg(n)
                                    << n + (a.n <= 1 ? QStringLiteral(" notification")
                                                     : QStringLiteral(" notifications"));
        // English uses the singular only for n == 1, so 0 gives "0 notifications", where the
        // French row gives "0 notification".
        QTest::addRow("en %d", a.n) << "en" << a.n << QStringLiteral("%1 min ago").arg(n)
                                    << QStringLiteral("%1d ago").arg(n)
                                    << n + (a.n == 1 ? QStringLiteral(" notification")
                                                     : QStringLiteral(" notifications"));
    }
}

void TestNotifications::countedTexts()
{
    QFETCH(QString, language);
    QFETCH(int, n);
    QFETCH(QString, minutes);
    QFETCH(QString, days);
    QFETCH(QString, footer);
    UiFixture f;
    // The language is set on the fixture's state before the Tr is made from f.lang.
    f.state.setLanguage(language);
    ui::Tr tr(f.lang, nullptr);
    QCOMPARE(tr.count(n, "notif_ago_min"), minutes);
    QCOMPARE(tr.count(n, "notif_ago_d"), days);
    // The footer takes a singular key and a plural key, while the age keys take a single key each.
    QCOMPARE(tr.count(n, "notif_footer", "notif_footer_plural"), footer);
    // The rows' ages go through the same forms.
    const QDateTime now = f.clock.now();
    // Minutes are checked only for 1 to 59: at 0 the age is the "just now" text, and at 60 minutes
    // it switches to hours.
    if (n > 0 && n < 60)
        QCOMPARE(ui::notif::age(now.addSecs(-60 * n).toString(Qt::ISODateWithMs), now, tr), minutes);
    // Days are checked for every positive count, 100 included, by stepping back whole days from
    // now.
    if (n > 0)
        QCOMPARE(ui::notif::age(now.addDays(-n).toString(Qt::ISODateWithMs), now, tr), days);
}

// No unread notification gives an empty badge text; counts above 99 are capped as "99+".
void TestNotifications::badgeText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("some") << 7 << "7";
    QTest::newRow("99") << 99 << "99";
    QTest::newRow("100") << 100 << "99+";
}

void TestNotifications::badgeText()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(ui::notif::badgeText(count), text);
}

// Two languages, one left-to-right and one right-to-left, times a one-digit, a two-digit and a
// capped count.
void TestNotifications::bellBadgeLeavesIconReadable_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    for (const char *language : {"fr", "ar"}) {
        QTest::addRow("%s 7", language) << QString::fromLatin1(language) << 7 << "7";
        QTest::addRow("%s 26", language) << QString::fromLatin1(language) << 26 << "26";
        QTest::addRow("%s 150", language) << QString::fromLatin1(language) << 150 << "99+";
    }
}

void TestNotifications::bellBadgeLeavesIconReadable()
{
    QFETCH(QString, language);
    QFETCH(int, count);
    QFETCH(QString, text);
    UiFixture f;
    f.state.setLanguage(language);
    // The window opens before the rows exist, so the badge only shows the count after the explicit
    // cycle below.
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
    for (int i = 0; i < count; ++i)
        addNotification(f.database.db(), QStringLiteral("n%1").arg(i), QStringLiteral("info"),
                        QStringLiteral("2024-03-05T08:00:00.000Z"));
    // Runs the bell's refresh directly instead of waiting for its interval.
    bell->cycle();
    // Lets the pending layout and geometry updates apply before the badge is measured.
    QCoreApplication::processEvents();
    FIND(QLabel, badge, bell, QStringLiteral("notificationBadge"));
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->text(), text);
    // The badge is whole inside the button, its text fits, and it covers at most a quarter of
    // the bell icon.
    QVERIFY(bell->rect().contains(badge->geometry()));
    // A size hint no wider than the badge means its text is not clipped.
    QVERIFY(badge->sizeHint().width() <= badge->width());
    QVERIFY(badge->height() <= ui::NotificationBell::kBadgeHeight);
    const QRect icon = bell->iconRect();
    const QRect covered = icon.intersected(badge->geometry());
    // With no overlap the intersection is empty and counts as zero area.
    const int coveredArea = covered.isEmpty() ? 0 : covered.width() * covered.height();
    // A quarter of the icon is the limit: for a 24×24 icon (576 px) the badge may cover at most
    // 144 px, for example a 12×12 corner. The message prints the badge's geometry when the check
    // fails.
    QVERIFY2(coveredArea * 4 <= icon.width() * icon.height(),
             qPrintable(QStringLiteral("badge %1x%2 at %3,%4 covers %5 px of the icon")
                            .arg(badge->width())
                            .arg(badge->height())
                            .arg(badge->x())
                            .arg(badge->y())
                            .arg(coveredArea)));
    // In a right-to-left window the badge sits in the other top corner.
    QCOMPARE(badge->geometry().center().x() < bell->width() / 2, language == QLatin1String("ar"));
}

void TestNotifications::bellRunsGeneratorAndCounts()
{
    UiFixture f;
    int runs = 0;
    // The generator is called by the bell; `runs` records how many times it was called.
    f.ctx.generateAlerts = [&] {
        if (runs++ > 0)
            return; // later runs find the same alerts already stored
        for (int i = 0; i < 120; ++i)
            addNotification(f.database.db(), QStringLiteral("n%1").arg(i),
                            QStringLiteral("reproduction_alert"), QStringLiteral("2024-03-05T08:00:00.000Z"));
    };
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
    QCOMPARE(bell->toolTip(), QStringLiteral("Notifications"));
    // The first generator run and the count happen after the window shows, through the event loop,
    // so the count is polled.
    QTRY_COMPARE(bell->count(), 120);
    FIND(QLabel, notificationBadge, w.get(), QStringLiteral("notificationBadge"));
    // The count itself stays exact at 120, while the badge caps its text at "99+".
    QCOMPARE(notificationBadge->text(), QStringLiteral("99+"));
    // Compared with at least one run, because the bell's interval may fire again during the wait.
    QVERIFY(runs >= 1);
}

void TestNotifications::failingGeneratorKeepsLastCount()
{
    UiFixture f;
    addNotification(f.database.db(), QStringLiteral("a"), QStringLiteral("reproduction_alert"),
                    QStringLiteral("2024-03-05T08:00:00.000Z"));
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
    // The first load counts the single stored row.
    QTRY_COMPARE(bell->count(), 1);
    // From now on the generator throws, and a second unread row is stored, so a recount would give
    // 2.
    f.ctx.generateAlerts = [] { throw Error(QStringLiteral("no such table: reproduction_cycles")); };
    addNotification(f.database.db(), QStringLiteral("b"), QStringLiteral("reproduction_alert"),
                    QStringLiteral("2024-03-05T08:00:00.000Z"));
    bell->cycle();
    // The count stays 1 right after the cycle: when the generator throws, the previous count is
    // kept.
    QCOMPARE(bell->count(), 1);
    FIND(QLabel, notificationBadge, w.get(), QStringLiteral("notificationBadge"));
    QCOMPARE(notificationBadge->text(), QStringLiteral("1"));
}

namespace {
// Signs in through the setup form (the scripted backend accepts and downloads at once).
void signInThroughForm(QWidget *w)
{
    auto *phone = w->findChild<QLineEdit *>(QStringLiteral("setupPhone"));
    auto *password = w->findChild<QLineEdit *>(QStringLiteral("setupPassword"));
    auto *submit = w->findChild<QPushButton *>(QStringLiteral("setupSubmit"));
    QVERIFY(phone && password && submit);
    // keyClicks types character by character, so the form's text handlers run as they would for a
    // user.
    QTest::keyClicks(phone, QStringLiteral("0661234567"));
    QTest::keyClicks(password, QStringLiteral("secret"));
    QTest::mouseClick(submit, Qt::LeftButton);
}
} // namespace

// The alerts are brought up to date as soon as the shell shows: coming back from the setup
// screen after the first download does not wait for the bell's interval.
void TestNotifications::generatorRunsWhenShellShown()
{
    UiFixture f; // the bell's interval is an hour here
    f.signIn();
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
    // Waits for a first load with nothing stored, so the later count of 1 can only come from the
    // generator installed after logout.
    QTRY_COMPARE(bell->count(), 0);
    FIND(QToolButton, logoutButton, w.get(), QStringLiteral("logoutButton"));
    QTest::mouseClick(logoutButton, Qt::LeftButton);
    // Logging out leaves the shell for the setup screen.
    QCOMPARE(w->router().current().path, QStringLiteral("/setup"));

    // The download brings a cycle whose alert the generator stores.
    f.ctx.generateAlerts = [&] {
        f.database.db().execute(
            QStringLiteral("INSERT OR IGNORE INTO notifications(id, type, title, message, link, read, "
                           "created_at) VALUES ('next-ia-c1', 'reproduction_alert', 'IA prévue', 'Demain', "
                           "'/inseminations', 0, '2024-03-05T08:15:30.123Z')"));
    };
    signInThroughForm(w.get());
    QTRY_COMPARE(w->router().current().path, QStringLiteral("/dashboard"));
    // With an hour-long interval, reaching 1 within QTRY's timeout shows that the generator ran
    // when the shell came back.
    QTRY_COMPARE(bell->count(), 1);
}

// Every interval while the shell shows; nothing while it is hidden.
void TestNotifications::generatorRestsWhileShellHidden()
{
    UiFixture f;
    // A 40 ms interval, so four runs fit well inside QTRY's timeout.
    f.ctx.timings.bellIntervalMs = 40;
    f.signIn();
    int runs = 0;
    f.ctx.generateAlerts = [&] { ++runs; };
    auto w = f.window(QStringLiteral("/dashboard"));
    QTRY_VERIFY(runs >= 4);
    FIND(QToolButton, logoutButton, w.get(), QStringLiteral("logoutButton"));
    QTest::mouseClick(logoutButton, Qt::LeftButton);
    QCOMPARE(w->router().current().path, QStringLiteral("/setup"));
    // Snapshot of the run count once the setup screen replaces the shell.
    const int whileHidden = runs;
    // 200 ms spans five intervals; an equal count afterwards shows that no run happened while the
    // shell was hidden.
    QTest::qWait(200);
    QCOMPARE(runs, whileHidden);
    signInThroughForm(w.get());
    // Signing in again shows the shell, and the runs resume.
    QTRY_VERIFY(runs >= whileHidden + 4);
}

void TestNotifications::panelTabsRowsAndFooter()
{
    UiFixture f;
    // Three rows: an older unread reproduction alert, a newer unread heat alert and a read
    // reproduction alert.
    addNotification(f.database.db(), QStringLiteral("old"), QStringLiteral("reproduction_alert"),
                    QStringLiteral("2024-03-01T08:00:00.000Z"));
    addNotification(f.database.db(), QStringLiteral("heat"), QStringLiteral("heat_alert"),
                    QStringLiteral("2024-03-05T08:10:00.000Z"));
    addNotification(f.database.db(), QStringLiteral("done"), QStringLiteral("reproduction_alert"),
                    QStringLiteral("2024-03-05T08:12:00.000Z"), 1);
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
    QTest::mouseClick(bell, Qt::LeftButton);
    ui::NotificationPanel *panel = bell->panel();
    // The expected order puts unread rows before read ones and the newest first among them, so
    // "heat" comes before "old" and "done" comes last.
    QVERIFY(panel && panel->isVisible());
    // Unread first, newest first.
    QCOMPARE(rowIds(panel),
             (QStringList{QStringLiteral("heat"), QStringLiteral("old"), QStringLiteral("done")}));
    FIND(QLabel, notifPanelTitle, panel, QStringLiteral("notifPanelTitle"));
    QCOMPARE(notifPanelTitle->text(), QStringLiteral("Notifications"));
    FIND(QLabel, notifPanelCount, panel, QStringLiteral("notifPanelCount"));
    // The header counts unread rows: 2 of the 3.
    QCOMPARE(notifPanelCount->text(), QStringLiteral("2"));
    FIND(QPushButton, notifMarkAll, panel, QStringLiteral("notifMarkAll"));
    QCOMPARE(notifMarkAll->text(), QStringLiteral("Tout lire"));
    FIND(QPushButton, notifTabAll, panel, QStringLiteral("notifTabAll"));
    // The tab labels count unread rows, while the footer counts every row listed (3).
    QCOMPARE(notifTabAll->text(), QStringLiteral("Tous (2)"));
    FIND(QPushButton, notifTabReproduction, panel, QStringLiteral("notifTabReproduction"));
    // Only "old" is both unread and a reproduction alert; "done" is read.
    QCOMPARE(notifTabReproduction->text(), QStringLiteral("Reproduction (1)"));
    FIND(QLabel, notifFooter, panel, QStringLiteral("notifFooter"));
    QCOMPARE(notifFooter->text(), QStringLiteral("3 notifications"));
    FIND(QWidget, heatRow, panel, QStringLiteral("notifRow_heat"));
    FIND(QLabel, notifRowTitle, heatRow, QStringLiteral("notifRowTitle"));
    QCOMPARE(notifRowTitle->text(), QStringLiteral("Titre heat"));
    FIND(QLabel, notifRowMessage, heatRow, QStringLiteral("notifRowMessage"));
    QCOMPARE(notifRowMessage->text(), QStringLiteral("Message heat"));
    FIND(QLabel, notifRowAge, heatRow, QStringLiteral("notifRowAge"));
    // "heat" was created 5 min 30 s before now, which truncates to 5 min.
    QCOMPARE(notifRowAge->text(), QStringLiteral("Il y a 5 min"));
    QVERIFY(heatRow->findChild<QLabel *>(QStringLiteral("notifRowUnread")));
    FIND(QWidget, notifRowDone, panel, QStringLiteral("notifRow_done"));
    QVERIFY(!notifRowDone->findChild<QLabel *>(QStringLiteral("notifRowUnread")));
    QTest::mouseClick(notifTabReproduction, Qt::LeftButton);
    // The reproduction tab lists only reproduction_alert rows, read ones included, and drops the
    // heat alert; the footer follows with 2.
    QCOMPARE(rowIds(panel), (QStringList{QStringLiteral("old"), QStringLiteral("done")}));
    QCOMPARE(notifFooter->text(), QStringLiteral("2 notifications"));
    // Changing the tab does not change the bell's unread count.
    QCOMPARE(bell->count(), 2);
    // A second click on the bell closes the panel.
    panel->hide();
    // Starting from a hidden panel, the first click opens it and the second closes it.
    QTest::mouseClick(bell, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QTest::mouseClick(bell, Qt::LeftButton);
    QVERIFY(!panel->isVisible());
}

void TestNotifications::panelEmptyTexts()
{
    UiFixture f;
    // A health alert is outside the reproduction tab, so that tab is empty while "all" lists one
    // row.
    addNotification(f.database.db(), QStringLiteral("h"), QStringLiteral("health_alert"),
                    QStringLiteral("2024-03-05T08:00:00.000Z"));
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
    QTest::mouseClick(bell, Qt::LeftButton);
    ui::NotificationPanel *panel = bell->panel();
    FIND(QLabel, notifFooter, panel, QStringLiteral("notifFooter"));
    // One row gives the singular footer.
    QCOMPARE(notifFooter->text(), QStringLiteral("1 notification"));
    panel->selectTab(QStringLiteral("reproduction"));
    FIND(QLabel, notifEmpty, panel, QStringLiteral("notifEmpty"));
    QCOMPARE(notifEmpty->text(), QStringLiteral("<b>Aucune notification</b><br>Aucune alerte dans ce canal"));
    // reload() reads the table again after the delete; the "all" tab then has its own empty text.
    f.database.db().execute(QStringLiteral("DELETE FROM notifications"));
    panel->selectTab(QStringLiteral("all"));
    panel->reload();
    // The rows are rebuilt on each load: the empty text is a new label.
    FIND(QLabel, notifEmptyAll, panel, QStringLiteral("notifEmpty"));
    QCOMPARE(notifEmptyAll->text(),
             QStringLiteral("<b>Aucune notification</b><br>Tout est en ordre — aucune alerte active"));
    FIND(QPushButton, notifMarkAll, panel, QStringLiteral("notifMarkAll"));
    // isVisibleTo checks the button's own visibility within the panel, so "Tout lire" is hidden
    // when there is nothing to mark.
    QVERIFY(!notifMarkAll->isVisibleTo(panel));
}

// 110 newer heat alerts fill the 50 rows of "Tous"; the reproduction tab still lists its own 25.
void TestNotifications::reproductionTabReadsItsOwnChannel()
{
    UiFixture f;
    // Ids r00 to r24, zero-padded, one minute apart on the earlier day, so r24 is the newest
    // reproduction alert.
    for (int i = 0; i < 25; ++i)
        addNotification(f.database.db(), QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("reproduction_alert"),
                        QStringLiteral("2024-03-04T08:%1:00.000Z").arg(i, 2, 10, QLatin1Char('0')));
    // Ids h000 to h109 on the later day, with hour i/60 and minute i%60: i = 59 gives 00:59, i =
    // 60 gives 01:00 and i = 109 gives 01:49. The single-digit hour field holds because i/60 is at
    // most 1.
    for (int i = 0; i < 110; ++i)
        addNotification(
            f.database.db(), QStringLiteral("h%1").arg(i, 3, 10, QLatin1Char('0')),
            QStringLiteral("heat_alert"),
            QStringLiteral("2024-03-05T0%1:%2:00.000Z").arg(i / 60).arg(i % 60, 2, 10, QLatin1Char('0')));
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
    QTest::mouseClick(bell, Qt::LeftButton);
    ui::NotificationPanel *panel = bell->panel();
    QVERIFY(panel);
    const QStringList all = rowIds(panel);
    // The "Tous" list holds 50 rows, all heat alerts, since they are unread and newer than every
    // reproduction alert.
    QCOMPARE(all.size(), 50);
    QVERIFY(std::all_of(all.begin(), all.end(),
                        [](const QString &id) { return id.startsWith(QLatin1Char('h')); }));
    FIND(QPushButton, notifTabReproduction, panel, QStringLiteral("notifTabReproduction"));
    // The tab count of 25 is not limited to the 50 rows loaded for "Tous".
    QCOMPARE(notifTabReproduction->text(), QStringLiteral("Reproduction (25)"));
    QTest::mouseClick(notifTabReproduction, Qt::LeftButton);
    const QStringList reproduction = rowIds(panel);
    QCOMPARE(reproduction.size(), 25);
    QCOMPARE(reproduction.first(), QStringLiteral("r24")); // newest first
    // A filter over the 50 loaded rows would leave this tab empty; the rows it lists show that the
    // tab reads its own channel.
    QVERIFY(!panel->findChild<QLabel *>(QStringLiteral("notifEmpty")));
    FIND(QLabel, notifFooter, panel, QStringLiteral("notifFooter"));
    QCOMPARE(notifFooter->text(), QStringLiteral("25 notifications"));
    // Reading one there marks it in the table and lowers the bell's count by one.
    QCOMPARE(bell->count(), 50);
    FIND(QWidget, row, panel, QStringLiteral("notifRow_r24"));
    QTest::mouseClick(row, Qt::LeftButton);
    // The row is marked read through the event loop, so the table is polled.
    QTRY_COMPARE(
        f.database.db().scalar(QStringLiteral("SELECT read FROM notifications WHERE id = 'r24'")).toInt(), 1);
    // The read lowers the bell's count by one, to 49.
    QCOMPARE(bell->count(), 49);
    // The tab's unread count is refreshed after the read.
    QCOMPARE(notifTabReproduction->text(), QStringLiteral("Reproduction (24)"));
}

void TestNotifications::rowClickMarksReadAndOpensLink()
{
    UiFixture f;
    addNotification(f.database.db(), QStringLiteral("a"), QStringLiteral("reproduction_alert"),
                    QStringLiteral("2024-03-05T08:00:00.000Z"), 0, QStringLiteral("/inseminations"));
    // An empty link: clicking this row has nowhere to go.
    addNotification(f.database.db(), QStringLiteral("b"), QStringLiteral("info"),
                    QStringLiteral("2024-03-05T08:00:00.000Z"), 0, QString());
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
    QTest::mouseClick(bell, Qt::LeftButton);
    ui::NotificationPanel *panel = bell->panel();
    // Without a link the panel stays open.
    FIND(QWidget, notifRowB, panel, QStringLiteral("notifRow_b"));
    // Clicking the linkless row marks it read and leaves the panel open.
    QTest::mouseClick(notifRowB, Qt::LeftButton);
    QTRY_COMPARE(unread(f.database.db()), 1);
    QVERIFY(panel->isVisible());
    QCOMPARE(bell->count(), 1);
    FIND(QWidget, notifRowA, panel, QStringLiteral("notifRow_a"));
    QTest::mouseClick(notifRowA, Qt::LeftButton);
    // Clicking the linked row marks it read, goes to its link and closes the panel.
    QTRY_COMPARE(w->router().current().path, QStringLiteral("/inseminations"));
    QCOMPARE(unread(f.database.db()), 0);
    QVERIFY(!panel->isVisible());
    QCOMPARE(bell->count(), 0);
}

void TestNotifications::markAllRead()
{
    UiFixture f;
    for (const char *id : {"a", "b", "c"})
        addNotification(f.database.db(), QString::fromLatin1(id), QStringLiteral("reproduction_alert"),
                        QStringLiteral("2024-03-05T08:00:00.000Z"));
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
    QTest::mouseClick(bell, Qt::LeftButton);
    FIND(QPushButton, notifMarkAll, bell->panel(), QStringLiteral("notifMarkAll"));
    QTest::mouseClick(notifMarkAll, Qt::LeftButton);
    // Compared without waiting: the rows are marked by the time the click returns.
    QCOMPARE(unread(f.database.db()), 0);
    QCOMPARE(bell->count(), 0);
    FIND(QLabel, notificationBadge, w.get(), QStringLiteral("notificationBadge"));
    QVERIFY(notificationBadge->isHidden());
    // No row keeps its unread marker after marking all read.
    QVERIFY(bell->panel()->findChildren<QLabel *>(QStringLiteral("notifRowUnread")).isEmpty());
}

void TestNotifications::failingListKeepsPanel()
{
    UiFixture f;
    addNotification(f.database.db(), QStringLiteral("a"), QStringLiteral("reproduction_alert"),
                    QStringLiteral("2024-03-05T08:00:00.000Z"));
    auto w = f.window(QStringLiteral("/dashboard"));
    FIND(ui::NotificationBell, bell, w.get(), QStringLiteral("notificationBell"));
    QTest::mouseClick(bell, Qt::LeftButton);
    // Renaming the table makes every later read of notifications fail.
    f.database.db().execute(QStringLiteral("ALTER TABLE notifications RENAME TO notifications_gone"));
    bell->panel()->reload();
    bell->cycle();
    // After the failing reload and cycle, the panel keeps its previous row and the bell its
    // previous count instead of clearing them.
    QCOMPARE(rowIds(bell->panel()), QStringList{QStringLiteral("a")});
    QCOMPARE(bell->count(), 1);
}

void TestNotifications::cardPicksByPriorityThenNewest()
{
    QList<QJsonObject> rows;
    // Builds the fields that pickForCard reads: id, type, creation time and read flag.
    auto row = [](const char *id, const char *type, const char *at, int read = 0) {
        return QJsonObject{{QStringLiteral("id"), QLatin1String(id)},
                           {QStringLiteral("type"), QLatin1String(type)},
                           {QStringLiteral("created_at"), QLatin1String(at)},
                           {QStringLiteral("read"), read}};
    };
    rows << row("info", "info", "2024-03-05T08:00:00.000Z")
         << row("r-old", "reproduction_alert", "2024-03-01T08:00:00.000Z")
         << row("r-new", "reproduction_alert", "2024-03-04T08:00:00.000Z")
         << row("h-read", "health_alert", "2024-03-05T08:00:00.000Z", 1)
         << row("heat", "heat_alert", "2024-03-05T09:00:00.000Z");
    // pickForCard returns an index into rows and passes over the ids in its second argument. With
    // nothing passed over, r-new (2) wins: reproduction ranks above info and heat, and it is the
    // newer of the two reproduction rows.
    QCOMPARE(ui::notif::pickForCard(rows, {}), 2);
    // With r-new passed over, the older reproduction row (1) is picked.
    QCOMPARE(ui::notif::pickForCard(rows, {QStringLiteral("r-new")}), 1);
    // With both reproduction rows passed over, info (0) is picked ahead of the newer heat alert
    // (4), so the type comes before the age.
    QCOMPARE(ui::notif::pickForCard(rows, {QStringLiteral("r-new"), QStringLiteral("r-old")}), 0);
    // Only heat is left; h-read (3) is never picked because it is read.
    QCOMPARE(ui::notif::pickForCard(
                 rows, {QStringLiteral("r-new"), QStringLiteral("r-old"), QStringLiteral("info")}),
             4);
    rows << row("health", "health_alert", "2024-03-01T08:00:00.000Z");
    // An unread health alert older than every other row takes the card (5) ahead of r-new, so
    // health ranks above reproduction.
    QCOMPARE(ui::notif::pickForCard(rows, {}), 5);
}

void TestNotifications::cardViewAndLater()
{
    UiFixture f;
    // The first check runs after 10 ms.
    f.ctx.timings.popupFirstCheckMs = 10;
    // Marks "seen-before" as already popped, so although a health alert outranks a reproduction
    // one, the card starts on r1.
    f.state.storePoppedNotifications({QStringLiteral("seen-before")});
    addNotification(f.database.db(), QStringLiteral("seen-before"), QStringLiteral("health_alert"),
                    QStringLiteral("2024-03-05T08:00:00.000Z"));
    addNotification(f.database.db(), QStringLiteral("r1"), QStringLiteral("reproduction_alert"),
                    QStringLiteral("2024-03-05T08:00:00.000Z"), 0, QStringLiteral("/inseminations"));
    addNotification(f.database.db(), QStringLiteral("i1"), QStringLiteral("info"),
                    QStringLiteral("2024-03-05T08:00:00.000Z"));
    auto w = f.window(QStringLiteral("/dashboard"));
    ui::NotificationCard *card = w->shell()->card();
    // Waits for the first check to show the card.
    QTRY_VERIFY(card->isVisible());
    QCOMPARE(card->current().value(QLatin1String("id")).toString(), QStringLiteral("r1"));
    FIND(QLabel, notifCardType, card, QStringLiteral("notifCardType"));
    QCOMPARE(notifCardType->text(), QStringLiteral("REPRODUCTION"));
    FIND(QLabel, notifCardNew, card, QStringLiteral("notifCardNew"));
    QCOMPARE(notifCardNew->text(), QStringLiteral("Nouvelle alerte"));
    FIND(QLabel, notifCardTitle, card, QStringLiteral("notifCardTitle"));
    QCOMPARE(notifCardTitle->text(), QStringLiteral("Titre r1"));
    FIND(QPushButton, notifCardDismiss, card, QStringLiteral("notifCardDismiss"));
    QCOMPARE(notifCardDismiss->text(), QStringLiteral("Plus tard"));
    // A check while the card is up changes nothing.
    card->check();
    QCOMPARE(card->current().value(QLatin1String("id")).toString(), QStringLiteral("r1"));
    FIND(QPushButton, view, card, QStringLiteral("notifCardView"));
    QCOMPARE(view->text(), QStringLiteral("Voir l'alerte"));
    // "Voir l'alerte" hides the card, goes to the alert's link and marks the alert read.
    QTest::mouseClick(view, Qt::LeftButton);
    QVERIFY(!card->isVisible());
    QCOMPARE(w->router().current().path, QStringLiteral("/inseminations"));
    QCOMPARE(f.database.db().scalar(QStringLiteral("SELECT read FROM notifications WHERE id = 'r1'")).toInt(),
             1);

    // r1 is now read and popped and "seen-before" was popped already, so the next check picks i1.
    card->check();
    QCOMPARE(card->current().value(QLatin1String("id")).toString(), QStringLiteral("i1"));
    QCOMPARE(notifCardType->text(), QStringLiteral("INFORMATION"));
    // "Plus tard" hides the card without marking the alert read.
    QTest::mouseClick(notifCardDismiss, Qt::LeftButton);
    QVERIFY(!card->isVisible());
    // "Plus tard" leaves it unread, and it is not shown again as a card.
    QCOMPARE(f.database.db().scalar(QStringLiteral("SELECT read FROM notifications WHERE id = 'i1'")).toInt(),
             0);
    // i1 is still unread but already popped, so no card shows.
    card->check();
    QVERIFY(!card->isVisible());
    // Each alert shown as a card is appended to the stored popped list, after the ones stored
    // before.
    QCOMPARE(f.state.poppedNotifications(),
             (QStringList{QStringLiteral("seen-before"), QStringLiteral("r1"), QStringLiteral("i1")}));
}

void TestNotifications::previewShortcut()
{
    UiFixture f;
    auto w = f.window(QStringLiteral("/dashboard"));
    // Window shortcuts only match in the active window, so the window is activated before the key
    // press.
    w->activateWindow();
    // Ctrl+Shift+N shows a preview card with fixed sample texts.
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ui::NotificationCard *card = w->shell()->card();
    QTRY_VERIFY(card->isVisible());
    FIND(QLabel, notifCardTitle, card, QStringLiteral("notifCardTitle"));
    QCOMPARE(notifCardTitle->text(), QStringLiteral("IA prévue pour Lola (n° 042)"));
    FIND(QLabel, notifCardMessage, card, QStringLiteral("notifCardMessage"));
    QCOMPARE(notifCardMessage->text(),
             QStringLiteral(
                 "La fenêtre d'insémination optimale se termine dans 2 jours. Planifiez l'intervention."));
    FIND(QPushButton, notifCardView, card, QStringLiteral("notifCardView"));
    QTest::mouseClick(notifCardView, Qt::LeftButton);
    QCOMPARE(w->router().current().path, QStringLiteral("/inseminations"));
    // The preview writes no notification: the table stays empty after viewing it.
    QCOMPARE(f.database.db().scalar(QStringLiteral("SELECT COUNT(*) FROM notifications")).toInt(), 0);
}

void TestNotifications::cardCornerFollowsDirection()
{
    UiFixture f;
    auto w = f.window(QStringLiteral("/dashboard"));
    ui::NotificationCard *card = w->shell()->card();
    card->showPreview();
    const int shellWidth = w->shell()->width();
    // In French the card sits in the right half of the shell.
    QVERIFY(card->geometry().right() > shellWidth / 2);
    f.state.setLanguage(QStringLiteral("ar"));
    // After switching to Arabic the card moves to the left half; the move is polled because the
    // relayout follows the language change.
    QTRY_VERIFY(card->geometry().left() < shellWidth / 2);
    FIND(QPushButton, notifCardView, card, QStringLiteral("notifCardView"));
    QCOMPARE(notifCardView->text(), QStringLiteral("عرض التنبيه"));
    f.state.setLanguage(QStringLiteral("fr"));
    // Switching back to French puts the card on the right again.
    QTRY_VERIFY(card->geometry().right() > shellWidth / 2);
}

void TestNotifications::cardFitsItsTextsInEveryLanguage_data()
{
    // Two window sizes: the card must fit its texts at both.
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("960x600") << QSize(960, 600);
}

void TestNotifications::cardFitsItsTextsInEveryLanguage()
{
    QFETCH(QSize, size);
    UiFixture f;
    auto w = f.window(QStringLiteral("/dashboard"));
    // Resized before the preview, so the card lays out in the new size.
    w->resize(size);
    ui::NotificationCard *card = w->shell()->card();
    card->showPreview();
    FIND(QLabel, title, card, QStringLiteral("notifCardTitle"));
    FIND(QLabel, message, card, QStringLiteral("notifCardMessage"));
    // French comes again last, to check that the card also fits after a relayout in Arabic.
    for (const char *language : {"fr", "en", "ar", "fr"}) {
        f.state.setLanguage(QString::fromLatin1(language));
        QCoreApplication::processEvents();
        // Printed on failure: the card's height and each label's actual height against the height
        // its text needs.
        const QString where = QStringLiteral("%1: card %2 px high, message %3 of %4 px, title %5 of %6 px")
                                  .arg(QLatin1String(language))
                                  .arg(card->height())
                                  .arg(message->height())
                                  .arg(message->heightForWidth(message->width()))
                                  .arg(title->height())
                                  .arg(title->heightForWidth(title->width()));
        // Every line of the title and the message shows, and no empty band is left around them.
        QVERIFY2(message->heightForWidth(message->width()) <= message->height(), qPrintable(where));
        // A label at least as high as heightForWidth at its width shows every line of its text.
        QVERIFY2(title->heightForWidth(title->width()) <= title->height(), qPrintable(where));
        // A card no higher than its own heightForWidth leaves no empty band.
        QVERIFY2(card->height() <= card->heightForWidth(card->width()), qPrintable(where));
        // The card stays whole inside the shell at both sizes.
        QVERIFY2(w->shell()->rect().contains(card->geometry()), qPrintable(where));
    }
}

// Generates the main function that creates the application object and runs every private slot in
// order, each `_data` table first.
QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
