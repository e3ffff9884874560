// The sync screen: buttons and their rules, figures, errors, the queue and the conflicts.
#include "RefServerProcess.h"
#include "UiFixture.h"
#include "core/sync/AutoSyncController.h"
#include "ui/kit/Tr.h"
#include "ui/sync/SyncFormat.h"
#include "ui/sync/SyncScreen.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

using namespace hestal;
using namespace hestal::test;

// Each slot builds its own UiFixture and opens the window at "/sync". Most slots drive the fake
// backend and state directly. refreshFailureShownAgainstServer and failedRunKeepsLastSync instead
// run a LiveBackend against a RefServerProcess.
class TestSyncScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttonRules_data();
    void buttonRules();
    void figures();
    void figuresFoldOnNarrowWindows_data();
    void figuresFoldOnNarrowWindows();
    void openingClearsErrorsAndIgnoreButton();
    void queueTable();
    void clearQueueKeepsConflicts();
    void resolveConflict();
    void refreshFromServer();
    void refreshFailureShownAgainstServer_data();
    void refreshFailureShownAgainstServer();
    void failedRunKeepsLastSync_data();
    void failedRunKeepsLastSync();
};

namespace {
// Inserts one change_log row with a fixed creation time, which queueTable reads back as the
// formatted Date cell. Passing a null QVariant as error leaves error_message empty, and that shows
// as a dash.
void addEntry(Database &db, const QString &key, const QString &type, const QString &id, const QString &op,
              const QString &status, int attempts, const QVariant &error)
{
    db.execute(
        QStringLiteral("INSERT INTO change_log(idempotency_key, entity_type, entity_id, operation, status, "
                       "attempts, error_message, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                       "'2024-03-05 08:00:00')"),
        {key, type, id, op, status, attempts, error});
}

// Reads a cell through the table's model instead of its painted text, so the display, colour and
// tooltip roles can each be checked. The role defaults to DisplayRole.
QVariant cell(QTableView *t, int r, int c, int role = Qt::DisplayRole)
{
    return t->model()->index(r, c).data(role);
}
} // namespace

// Push is enabled only when the app is online, idle and has pending work. Pull is enabled whenever
// the app is online. The "running" row keeps push disabled with 2 pending and swaps its label for
// the running text.
void TestSyncScreen::buttonRules_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("pushText");
    QTest::addColumn<bool>("pushEnabled");
    QTest::addColumn<bool>("pullEnabled");
    QTest::newRow("offline disables both") << false << "idle" << 3 << "Synchroniser (3)" << false << false;
    QTest::newRow("online with work") << true << "idle" << 2 << "Synchroniser (2)" << true << true;
    QTest::newRow("nothing waiting") << true << "idle" << 0 << "Synchroniser (0)" << false << true;
    QTest::newRow("running") << true << "syncing" << 2 << "Sync en cours…" << false << true;
}

// The state is changed after the window exists, so the screen must follow state changes while it
// is open. Both buttons are then clicked, and the backend call counts show that a disabled button
// starts nothing. For example, the offline row expects 0 syncNow and 0 pull calls.
void TestSyncScreen::buttonRules()
{
    QFETCH(bool, online);
    QFETCH(QString, status);
    QFETCH(int, pending);
    QFETCH(QString, pushText);
    QFETCH(bool, pushEnabled);
    QFETCH(bool, pullEnabled);
    UiFixture f;
    f.signIn();
    auto w = f.window(QStringLiteral("/sync"));
    f.state.setOnline(online);
    f.state.setSyncStatus(status);
    f.state.setPendingSyncCount(pending);
    FIND(QPushButton, push, w.get(), QStringLiteral("syncPushButton"));
    FIND(QPushButton, pull, w.get(), QStringLiteral("syncPullButton"));
    QCOMPARE(push->text(), pushText);
    QCOMPARE(push->isEnabled(), pushEnabled);
    QCOMPARE(pull->isEnabled(), pullEnabled);
    QCOMPARE(pull->text(), QStringLiteral("Rafraîchir depuis serveur"));
    FIND(QLabel, syncRunningTag, w.get(), QStringLiteral("syncRunningTag"));
    // The running tag is visible only while the status is "syncing".
    QCOMPARE(syncRunningTag->isVisible(), status == QLatin1String("syncing"));
    QTest::mouseClick(push, Qt::LeftButton);
    QTest::mouseClick(pull, Qt::LeftButton);
    QCOMPARE(f.backend.count(QStringLiteral("syncNow")), pushEnabled ? 1 : 0);
    QCOMPARE(f.backend.count(QStringLiteral("pull")), pullEnabled ? 1 : 0);
}

// Without signIn, the freshly built fixture must read as online and never synced. Changing the
// state afterwards must rewrite the same labels in place.
void TestSyncScreen::figures()
{
    UiFixture f;
    // One entry in the backend's conflict list makes the conflicts figure read "1".
    f.backend.conflictList = {QJsonObject{{QStringLiteral("entityType"), QStringLiteral("animal")},
                                          {QStringLiteral("entityId"), QStringLiteral("a1")}}};
    auto w = f.window(QStringLiteral("/sync"));
    FIND(QLabel, connectionValue, w.get(), QStringLiteral("figureConnectionValue"));
    FIND(QLabel, connectionLine, w.get(), QStringLiteral("figureConnectionLine"));
    FIND(QLabel, lastValue, w.get(), QStringLiteral("figureLastValue"));
    FIND(QLabel, lastLine, w.get(), QStringLiteral("figureLastLine"));
    FIND(QLabel, conflictsValue, w.get(), QStringLiteral("figureConflictsValue"));
    FIND(QLabel, conflictsLine, w.get(), QStringLiteral("figureConflictsLine"));
    FIND(QLabel, pendingLine, w.get(), QStringLiteral("figurePendingLine"));
    QCOMPARE(connectionValue->text(), QStringLiteral("● En ligne"));
    QCOMPARE(connectionLine->text(), QStringLiteral("Connexion active avec le serveur"));
    QCOMPARE(lastValue->text(), QStringLiteral("Jamais synchronisé"));
    QCOMPARE(lastLine->text(), QStringLiteral("Aucune synchronisation effectuée"));
    QCOMPARE(conflictsValue->text(), QStringLiteral("1"));
    QCOMPARE(conflictsLine->text(), QStringLiteral("Résolution manuelle requise"));
    QCOMPARE(pendingLine->text(), QStringLiteral("mutations non envoyées"));
    f.state.setOnline(false);
    // The stored time is ISO text with milliseconds. The figure drops the seconds and milliseconds
    // and shows day, French month, hour and minute.
    f.state.setLastSyncedAt(QStringLiteral("2024-03-05T08:15:30.123Z"));
    QCOMPARE(connectionValue->text(), QStringLiteral("● Hors ligne"));
    QCOMPARE(connectionLine->text(), QStringLiteral("Hors-ligne — les données sont en attente"));
    QCOMPARE(lastValue->text(), QStringLiteral("05 mars 08:15"));
    QCOMPARE(lastLine->text(), QStringLiteral("Toutes les données envoyées avec succès"));
    // Changes waiting since that run: the line says so rather than "all sent".
    f.state.setPendingSyncCount(2);
    QCOMPARE(lastValue->text(), QStringLiteral("05 mars 08:15"));
    // With pending changes, the line shows their count instead of the all-sent message, while the
    // time itself stays the same.
    QCOMPARE(lastLine->text(), QStringLiteral("2 en attente d'envoi"));
}

// Errors already in the state when the screen opens are cleared from the state, and the panel
// stays hidden. Only errors that arrive while the screen is open are shown.
void TestSyncScreen::openingClearsErrorsAndIgnoreButton()
{
    UiFixture f;
    f.state.setLastSyncErrors({QStringLiteral("Push HTTP 422: bad record")});
    auto w = f.window(QStringLiteral("/sync"));
    QVERIFY(f.state.lastSyncErrors().isEmpty());
    FIND(QWidget, panel, w.get(), QStringLiteral("syncErrorsPanel"));
    QVERIFY(!panel->isVisible());
    // Errors of a run made while the screen is open stay until " Ignorer".
    f.state.setLastSyncErrors({QStringLiteral("Push HTTP 422: bad record"), QStringLiteral("Pull HTTP 500")});
    QVERIFY(panel->isVisible());
    FIND(QLabel, syncErrorsTitle, w.get(), QStringLiteral("syncErrorsTitle"));
    QCOMPARE(syncErrorsTitle->text(), QStringLiteral("Erreurs de synchronisation"));
    FIND(QLabel, syncErrorLines, w.get(), QStringLiteral("syncErrorLines"));
    // The errors are shown one per line, joined with a newline in the order they were set.
    QCOMPARE(syncErrorLines->text(), QStringLiteral("Push HTTP 422: bad record\nPull HTTP 500"));
    FIND(QPushButton, ignore, w.get(), QStringLiteral("syncErrorsDismiss"));
    // The leading space is part of the expected label.
    QCOMPARE(ignore->text(), QStringLiteral(" Ignorer"));
    // Clicking Ignorer both empties the state's error list and hides the panel.
    QTest::mouseClick(ignore, Qt::LeftButton);
    QVERIFY(f.state.lastSyncErrors().isEmpty());
    QVERIFY(!panel->isVisible());
}

// Four entries cover each known operation, pending and failed statuses, and entries with and
// without an error. The checks cover headers, translated operations, colours, the error marker and
// the tooltip.
void TestSyncScreen::queueTable()
{
    UiFixture f;
    addEntry(f.database.db(), QStringLiteral("k1"), QStringLiteral("animal"),
             QStringLiteral("0b7c6d1e-1111-4a2b-9c3d-abcdefabcdef"), QStringLiteral("CREATE"),
             QStringLiteral("pending"), 0, {});
    addEntry(f.database.db(), QStringLiteral("k2"), QStringLiteral("elevage"), QStringLiteral("e1"),
             QStringLiteral("UPDATE"), QStringLiteral("failed"), 2, QStringLiteral("Push HTTP 500: boom"));
    addEntry(f.database.db(), QStringLiteral("k3"), QStringLiteral("sante"), QStringLiteral("s1"),
             QStringLiteral("DELETE"), QStringLiteral("failed"), 1, QStringLiteral("Failed to fetch"));
    addEntry(f.database.db(), QStringLiteral("k4"), QStringLiteral("cycle"), QStringLiteral("c1"),
             QStringLiteral("MERGE"), QStringLiteral("pending"), 0, {});
    auto w = f.window(QStringLiteral("/sync"));
    FIND(QTableView, t, w.get(), QStringLiteral("syncQueueTable"));
    FIND(QLabel, syncQueueTitle, w.get(), QStringLiteral("syncQueueTitle"));
    // The title carries the number of rows in the queue, here 4.
    QCOMPARE(syncQueueTitle->text(), QStringLiteral("File d'attente (4)"));
    QCOMPARE(t->model()->rowCount(), 4);
    QStringList headers;
    for (int c = 0; c < t->model()->columnCount(); ++c)
        headers << t->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{QStringLiteral("#"), QStringLiteral("Entité"), QStringLiteral("ID"),
                                   QStringLiteral("Opération"), QStringLiteral("Date"),
                                   QStringLiteral("Tentatives"), QStringLiteral("Erreur")}));
    QCOMPARE(cell(t, 0, 1).toString(), QStringLiteral("animal"));
    QCOMPARE(cell(t, 0, 3).toString(), QStringLiteral("Créer"));
    // The operation cell of a CREATE entry is painted with this exact foreground colour.
    QCOMPARE(cell(t, 0, 3, Qt::ForegroundRole).value<QColor>(), QColor("#16a34a"));
    QCOMPARE(cell(t, 0, 4).toString(), QStringLiteral("05 mars 08:00"));
    QCOMPARE(cell(t, 0, 6).toString(), QStringLiteral("—"));
    QCOMPARE(cell(t, 1, 3).toString(), QStringLiteral("Modifier"));
    QCOMPARE(cell(t, 1, 5).toString(), QStringLiteral("2"));
    // The attempts cell of the failed UPDATE entry, with 2 attempts, is painted with this colour.
    QCOMPARE(cell(t, 1, 5, Qt::ForegroundRole).value<QColor>(), QColor("#d97706"));
    // The display text puts a warning sign before the stored error, while the tooltip keeps the
    // raw message.
    QCOMPARE(cell(t, 1, 6).toString(), QStringLiteral("⚠ Push HTTP 500: boom"));
    QCOMPARE(cell(t, 1, 6, Qt::ToolTipRole).toString(), QStringLiteral("Push HTTP 500: boom"));
    QCOMPARE(cell(t, 2, 3).toString(), QStringLiteral("Supprimer"));
    // An entry keeps only the server's reason for refusing it, whatever its words.
    QCOMPARE(cell(t, 2, 6).toString(), QStringLiteral("⚠ Failed to fetch"));
    QCOMPARE(cell(t, 2, 6, Qt::ToolTipRole).toString(), QStringLiteral("Failed to fetch"));
    // An operation with no translation, such as MERGE, is shown exactly as stored.
    QCOMPARE(cell(t, 3, 3).toString(), QStringLiteral("MERGE"));
    FIND(QWidget, syncQueueEmpty, w.get(), QStringLiteral("syncQueueEmpty"));
    // The empty-queue placeholder is hidden while the table has rows.
    QVERIFY(!syncQueueEmpty->isVisible());
}

// One pending entry and one entry in conflict status, with a matching conflict from the backend.
// Clearing must delete only the pending one.
void TestSyncScreen::clearQueueKeepsConflicts()
{
    UiFixture f;
    addEntry(f.database.db(), QStringLiteral("k1"), QStringLiteral("animal"), QStringLiteral("a1"),
             QStringLiteral("UPDATE"), QStringLiteral("pending"), 0, {});
    addEntry(f.database.db(), QStringLiteral("k2"), QStringLiteral("animal"), QStringLiteral("a2"),
             QStringLiteral("UPDATE"), QStringLiteral("conflict"), 1, {});
    f.backend.conflictList = {QJsonObject{{QStringLiteral("entityType"), QStringLiteral("animal")},
                                          {QStringLiteral("entityId"), QStringLiteral("a2")}}};
    auto w = f.window(QStringLiteral("/sync"));
    FIND(QPushButton, clear, w.get(), QStringLiteral("syncClearQueue"));
    QCOMPARE(clear->text(), QStringLiteral("Vider la file"));
    QTest::mouseClick(clear, Qt::LeftButton);
    // One row is left in change_log, and the next query checks that it is the conflict entry.
    QCOMPARE(f.database.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log")).toInt(), 1);
    QCOMPARE(f.database.db().scalar(QStringLiteral("SELECT status FROM change_log")).toString(),
             QStringLiteral("conflict"));
    FIND(QWidget, syncQueueEmpty, w.get(), QStringLiteral("syncQueueEmpty"));
    // The queue reads as empty even though the conflict row is still in change_log, so the queue
    // view does not count conflict entries.
    QVERIFY(syncQueueEmpty->isVisible());
    FIND(QLabel, syncAllGood, w.get(), QStringLiteral("syncAllGood"));
    QCOMPARE(syncAllGood->text(), QStringLiteral("Tout est synchronisé !"));
    // The clear button is hidden once the queue is empty.
    QVERIFY(!clear->isVisible());
    FIND(QWidget, syncConflictsPanel, w.get(), QStringLiteral("syncConflictsPanel"));
    QVERIFY(syncConflictsPanel->isVisible());
    // The conflict row is still offered.
    FIND(QPushButton, keepLocal, w.get(), QStringLiteral("conflictKeepLocal_a2"));
}

// Checks how a conflict row is labelled, that accepting the server's version sends a resolve call
// with the entity's type and id, and how labels fall back for an unknown type.
void TestSyncScreen::resolveConflict()
{
    UiFixture f;
    f.backend.conflictList = {QJsonObject{{QStringLiteral("entityType"), QStringLiteral("milk_production")},
                                          {QStringLiteral("entityId"), QStringLiteral("m9")}}};
    auto w = f.window(QStringLiteral("/sync"));
    FIND(QLabel, syncConflictsTitle, w.get(), QStringLiteral("syncConflictsTitle"));
    QCOMPARE(syncConflictsTitle->text(), QStringLiteral("Résolution des conflits (1)"));
    FIND(QWidget, row, w.get(), QStringLiteral("conflictRow_m9"));
    QStringList texts;
    // findChildren returns the labels in child order, so the expected list also fixes their order:
    // icon with name, tag, then id.
    for (QLabel *l : row->findChildren<QLabel *>())
        texts << l->text();
    QCOMPARE(texts,
             (QStringList{QStringLiteral("🥛 Lait"), QStringLiteral("CONFLIT"), QStringLiteral("m9")}));
    FIND(QPushButton, conflictAcceptServerM9, w.get(), QStringLiteral("conflictAcceptServer_m9"));
    QCOMPARE(conflictAcceptServerM9->text(), QStringLiteral("Accepter serveur"));
    // The conflict list is emptied before the click, so the reload that follows the resolve finds
    // no conflicts. That is what hides the panel and sets the figure to 0.
    f.backend.conflictList = {};
    QTest::mouseClick(conflictAcceptServerM9, Qt::LeftButton);
    // The first recorded call whose name starts with "resolve:" is the one checked.
    const auto resolved =
        std::find_if(f.backend.calls.begin(), f.backend.calls.end(),
                     [](const FakeBackend::Call &c) { return c.what.startsWith(QLatin1String("resolve:")); });
    QVERIFY(resolved != f.backend.calls.end());
    QCOMPARE(resolved->what, QStringLiteral("resolve:accept_server"));
    // For a resolve call, the fake records the entity type in url and the entity id in token.
    QCOMPARE(resolved->url, QStringLiteral("milk_production"));
    QCOMPARE(resolved->token, QStringLiteral("m9"));
    FIND(QWidget, syncConflictsPanel, w.get(), QStringLiteral("syncConflictsPanel"));
    // The panel may hide only after queued events have run; QTRY_VERIFY polls until it does or
    // times out.
    QTRY_VERIFY(!syncConflictsPanel->isVisible());
    FIND(QLabel, figureConflictsValue, w.get(), QStringLiteral("figureConflictsValue"));
    QCOMPARE(figureConflictsValue->text(), QStringLiteral("0"));
    ui::Tr tr(f.lang, nullptr);
    // An unknown entity type falls back to its raw name and a generic document icon.
    QCOMPARE(ui::syncfmt::entityLabel(QStringLiteral("widget"), tr), QStringLiteral("widget"));
    QCOMPARE(ui::syncfmt::entityIcon(QStringLiteral("widget")), QStringLiteral("📄"));
}

void TestSyncScreen::refreshFromServer()
{
    UiFixture f;
    f.signIn();
    // With answerPulls off, the fake keeps each pull's completion in pendingPulls. This lets the
    // test see the loading state and then finish the pull by hand.
    f.backend.answerPulls = false;
    auto w = f.window(QStringLiteral("/sync"));
    FIND(QPushButton, pull, w.get(), QStringLiteral("syncPullButton"));
    QTest::mouseClick(pull, Qt::LeftButton);
    QCOMPARE(pull->text(), QStringLiteral("Chargement..."));
    QVERIFY(!pull->isEnabled());
    // The entry is added while the pull is still waiting. Seeing it in the table afterwards shows
    // that the queue was reloaded when the pull ended.
    addEntry(f.database.db(), QStringLiteral("k1"), QStringLiteral("animal"), QStringLiteral("a1"),
             QStringLiteral("UPDATE"), QStringLiteral("pending"), 0, {});
    // A failed refresh says why in the errors panel; the screen reloads its queue and the status
    // is untouched.
    f.backend.pendingPulls.takeFirst()(Error::fromHttpStatus(500, QStringLiteral("Pull HTTP 500")));
    QCOMPARE(pull->text(), QStringLiteral("Rafraîchir depuis serveur"));
    QVERIFY(pull->isEnabled());
    FIND(QTableView, syncQueueTable, w.get(), QStringLiteral("syncQueueTable"));
    QCOMPARE(syncQueueTable->model()->rowCount(), 1);
    QCOMPARE(f.state.syncStatus(), QStringLiteral("idle"));
    FIND(QLabel, syncErrorLines, w.get(), QStringLiteral("syncErrorLines"));
    QVERIFY(syncErrorLines->isVisible());
    QCOMPARE(syncErrorLines->text(), QStringLiteral("Pull HTTP 500"));
}

// Each row either aims the app at an address the server is not on, or installs one fault rule on
// "/sync/pull" for a single entity type. named is a fragment the error lines must contain.
void TestSyncScreen::refreshFailureShownAgainstServer_data()
{
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("named");
    QTest::newRow("unreachable address") << true << QJsonObject() << QStringLiteral("Pull elevage failed");
    QTest::newRow("500 on one entity type")
        << false
        << faultRule(QStringLiteral("/sync/pull"), QStringLiteral("status"),
                     QStringLiteral("milk_production"))
        << QStringLiteral("Pull milk_production failed");
    QTest::newRow("dropped connection")
        << false << faultRule(QStringLiteral("/sync/pull"), QStringLiteral("drop"), QStringLiteral("animal"))
        << QStringLiteral("Pull animal failed");
}

// The refresh runs a full sync whose failures come back in its result: they reach the panel.
void TestSyncScreen::refreshFailureShownAgainstServer()
{
    QFETCH(bool, unreachable);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, named);
    // A real reference server and a LiveBackend replace the fake, so the whole sync path runs,
    // including its HTTP failures.
    RefServerProcess server;
    UiFixture f;
    LiveBackend live(f);
    f.state.setToken(server.login());
    f.state.setApiUrl(unreachable ? QStringLiteral("http://127.0.0.1:1/api/v1") : server.apiUrl());
    if (!fault.isEmpty())
        server.setFaults({fault});
    auto w = f.window(QStringLiteral("/sync"));
    FIND(QPushButton, pull, w.get(), QStringLiteral("syncPullButton"));
    FIND(QWidget, panel, w.get(), QStringLiteral("syncErrorsPanel"));
    FIND(QLabel, syncErrorLines, w.get(), QStringLiteral("syncErrorLines"));
    QVERIFY(!panel->isVisible());
    QTest::mouseClick(pull, Qt::LeftButton);
    // The pull button is disabled while the refresh runs, so its return to enabled marks the end
    // of the run. The wait is up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(pull->isEnabled(), 30000);
    QVERIFY(panel->isVisible());
    // On failure, the message shows the full error text.
    QVERIFY2(syncErrorLines->text().contains(named), qPrintable(syncErrorLines->text()));
    QCOMPARE(f.state.syncStatus(), QStringLiteral("idle"));
    // No sync time is recorded, because the run did not go through.
    QVERIFY(f.state.lastSyncedAt().isEmpty());
}

// Each row makes the second run fail in one way: the server drops its sync connections, or the API
// URL points to an unreachable address.
void TestSyncScreen::failedRunKeepsLastSync_data()
{
    QTest::addColumn<bool>("unreachable");
    QTest::newRow("dropped connections") << false;
    QTest::newRow("unreachable address") << true;
}

// A run that met only network failures shows no error, but it sent nothing: the last-sync figure
// keeps the time of the last run that went through and says what still waits.
void TestSyncScreen::failedRunKeepsLastSync()
{
    QFETCH(bool, unreachable);
    RefServerProcess server;
    UiFixture f;
    LiveBackend live(f);
    f.state.setApiUrl(server.apiUrl());
    f.state.setToken(server.login());
    auto w = f.window(QStringLiteral("/sync"));
    // The spy is attached before the first click, and each wait below covers exactly one run.
    QSignalSpy finished(&live.backend.controller(), &AutoSyncController::runFinished);
    FIND(QPushButton, syncBadge, w.get(), QStringLiteral("syncBadge"));
    // The first run goes through. Its shown time is a fixed value, so it comes from the fixture's
    // clock rather than the wall clock.
    QTest::mouseClick(syncBadge, Qt::LeftButton);
    QVERIFY(finished.wait(30000));
    FIND(QLabel, lastValue, w.get(), QStringLiteral("figureLastValue"));
    FIND(QLabel, lastLine, w.get(), QStringLiteral("figureLastLine"));
    QCOMPARE(lastValue->text(), QStringLiteral("05 mars 08:15"));
    QCOMPARE(lastLine->text(), QStringLiteral("Toutes les données envoyées avec succès"));

    // An hour later a farm is recorded and the server cannot be reached.
    f.clock.advanceMs(3600 * 1000);
    (void)f.store.elevages.create(QJsonObject{{QStringLiteral("name"), QStringLiteral("Ferme Nord")}});
    // Recounts the change log so that the new farm makes the pending count 1, which is what lets
    // the push button become enabled.
    live.backend.refreshSyncCount();
    if (unreachable)
        f.state.setApiUrl(QStringLiteral("http://127.0.0.1:1/api/v1"));
    else
        server.setFaults({faultRule(QStringLiteral("/sync"), QStringLiteral("drop"))});
    FIND(QPushButton, push, w.get(), QStringLiteral("syncPushButton"));
    // Waits for the count to reach the screen before clicking, since a click on a disabled button
    // starts nothing.
    QTRY_VERIFY(push->isEnabled());
    QTest::mouseClick(push, Qt::LeftButton);
    QVERIFY(finished.wait(30000));
    // The farm's change is still waiting after the failed run.
    QCOMPARE(f.state.pendingSyncCount(), 1);
    QCOMPARE(lastValue->text(), QStringLiteral("05 mars 08:15"));
    QCOMPARE(lastLine->text(), QStringLiteral("1 en attente d'envoi"));
    FIND(QWidget, panel, w.get(), QStringLiteral("syncErrorsPanel"));
    QVERIFY(!panel->isVisible());
    // Network failures alone leave the errors panel hidden, and the status must not read as
    // success.
    QVERIFY(f.state.syncStatus() != QLatin1String("success"));
}

// Each language is tried at a wide size, where the four figures share one row, and at a narrow
// size, where they fold into two rows.
void TestSyncScreen::figuresFoldOnNarrowWindows_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("oneRow");
    for (const char *language : {"fr", "en", "ar"}) {
        QTest::addRow("%s 1280x800", language) << QString::fromLatin1(language) << QSize(1280, 800) << true;
        QTest::addRow("%s 960x600", language) << QString::fromLatin1(language) << QSize(960, 600) << false;
    }
}

// The language is set before the window opens. The resize is followed by processEvents so the
// layouts settle before the geometry is read.
void TestSyncScreen::figuresFoldOnNarrowWindows()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(bool, oneRow);
    UiFixture f;
    f.state.setLanguage(language);
    auto w = f.window(QStringLiteral("/sync"));
    w->resize(size);
    QCoreApplication::processEvents();
    FIND(ui::SyncScreen, screen, w.get(), QStringLiteral("syncScreen"));
    // Nothing runs past the window's edge.
    for (QScrollArea *area : screen->findChildren<QScrollArea *>())
        QVERIFY2(!area->horizontalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("overflow by %1 px").arg(area->horizontalScrollBar()->maximum())));
    QList<QRect> cards;
    for (const char *name : {"figureConnection", "figurePending", "figureLast", "figureConflicts"}) {
        FIND(QWidget, card, screen, QString::fromLatin1(name));
        QVERIFY(card->isVisible());
        // Each card's rectangle is mapped to window coordinates, so cards with different parents
        // can be compared.
        cards << QRect(card->mapTo(w.get(), QPoint(0, 0)), card->size());
    }
    // In the wide case, every card must share the first card's top edge.
    if (oneRow) {
        for (const QRect &card : std::as_const(cards))
            QCOMPARE(card.top(), cards[0].top());
        return;
    }
    // Two rows of two, the cards of a row of equal height and the columns lined up.
    QCOMPARE(cards[1].top(), cards[0].top());
    QCOMPARE(cards[3].top(), cards[2].top());
    // The second row must start below the bottom edge of the first, so the rows cannot overlap.
    QVERIFY(cards[2].top() > cards[0].bottom());
    QCOMPARE(cards[1].height(), cards[0].height());
    QCOMPARE(cards[3].height(), cards[2].height());
    QCOMPARE(cards[2].left(), cards[0].left());
    QCOMPARE(cards[3].left(), cards[1].left());
    QCOMPARE(cards[0].width(), cards[1].width());
}

QTEST_MAIN(TestSyncScreen)
#include "tst_sync_screen.moc"
