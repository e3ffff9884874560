// The backups of the settings screen's data tab: the list read from each copy, a restore that
// says what is lost and starts the screens again on the restored data, the full export, and
// the failure of the automatic backup.
#include "DamagedFiles.h"
#include "FarmFixture.h"
#include "UiFixture.h"
#include "core/db/BackupSchedule.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/CsvExport.h"
#include "ui/settings/BackupPanel.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace hestal;
using namespace hestal::test;

namespace {

// Backups are read from and written to a "backups" folder under the data directory, so the test
// and the panel look at the same place.
QString folderOf(UiFixture &f)
{
    return f.database.paths().dataDir + QStringLiteral("/backups");
}

// coalesce turns a NULL sortie into an empty string, so those rows count as live; a bare NULL <>
// 'DELETED' is NULL and would drop them from the count.
qint64 animals(UiFixture &f)
{
    return f.database.db()
        .scalar(QStringLiteral("SELECT count(*) FROM animals WHERE coalesce(sortie, '') <> 'DELETED'"))
        .toLongLong();
}

// Clicks the data tab and then looks up the panel by object name; returns null when the tab button
// is absent, and every caller checks the panel with QVERIFY.
ui::BackupPanel *openDataTab(QWidget *window)
{
    auto *tab = window->findChild<QPushButton *>(QStringLiteral("settingsTab_data"));
    if (!tab)
        return nullptr;
    QTest::mouseClick(tab, Qt::LeftButton);
    return window->findChild<ui::BackupPanel *>(QStringLiteral("backupPanel"));
}

} // namespace

class TestBackupPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsAndRestores();
    void exportsEverything();
    void automaticFailureIsShown();
};

void TestBackupPanel::listsAndRestores()
{
    UiFixture f;
    FarmFixture fx(f.database.db(), f.clock);
    const QString farm = fx.farm();
    fx.animal(farm, QStringLiteral("Blanchette"));
    // Read as text so it can be compared to the list's column and inserted into the expected
    // question.
    const QString pendingBefore =
        f.database.db()
            .scalar(QStringLiteral("SELECT count(*) FROM change_log WHERE status = 'pending'"))
            .toString();
    // The copy is taken with one animal; Rose is added after it, so the copy holds 1 animal and
    // the live data holds 2.
    QVERIFY(backup::take({f.database.path(), {}}, folderOf(f), f.clock).ok());
    fx.animal(farm, QStringLiteral("Rose"));
    // A newer copy that cannot be read.
    TempDataDir damaged;
    QVERIFY(writeDamagedDatabase(damaged.paths()));
    // The unreadable copy is named one day after now, so it lists before the 08:15 copy (item 0 vs
    // item 1 below).
    QVERIFY(QFile::copy(damaged.paths().database(),
                        QDir(folderOf(f)).filePath(backup::fileName(f.clock.now().addDays(1)))));

    auto w = f.window(QStringLiteral("/settings"));
    ui::BackupPanel *panel = openDataTab(w.get());
    QVERIFY(panel);
    FIND(QTreeWidget, backupList, panel, QStringLiteral("backupList"));
    FIND(QPushButton, backupRestore, panel, QStringLiteral("backupRestore"));
    // QTRY waits because the list may be filled after the window opens.
    QTRY_COMPARE(backupList->topLevelItemCount(), 2);
    QVERIFY(backupList->topLevelItem(0)->text(0).endsWith(QStringLiteral("Endommagée")));
    // The columns checked are 0 for the copy's time, 2 for its animal count and 3 for its pending
    // changes.
    QCOMPARE(backupList->topLevelItem(1)->text(0), QStringLiteral("05 mars 2024 08:15"));
    QCOMPARE(backupList->topLevelItem(1)->text(2), QStringLiteral("1"));
    QCOMPARE(backupList->topLevelItem(1)->text(3), pendingBefore);

    // A damaged copy cannot be restored.
    backupList->setCurrentItem(backupList->topLevelItem(0));
    QVERIFY(!backupRestore->isEnabled());
    backupList->setCurrentItem(backupList->topLevelItem(1));
    QVERIFY(backupRestore->isEnabled());

    // Refused: nothing changes. The question says what the copy holds and what is there now.
    ui::ConfirmHook hook;
    // The hook answers the next confirmation with no and records the question text.
    hook.answerNext(false);
    QTest::mouseClick(backupRestore, Qt::LeftButton);
    QCOMPARE(hook.asked().size(), 1);
    const QString question = hook.asked().first().text;
    QVERIFY2(question.contains(QStringLiteral("sera perdu")), qPrintable(question));
    QVERIFY2(question.contains(
                 QStringLiteral("Sauvegarde 05 mars 2024 08:15 : 1 animaux, %1 modifications non envoyées")
                     .arg(pendingBefore)),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("Données actuelles : 2 animaux")), qPrintable(question));
    QCOMPARE(animals(f), 2);

    hook.answerNext(true);
    // The clock moves one minute, so the copy taken before the restore sits between the 08:15 copy
    // and the one dated a day ahead, which makes it after[1].
    f.clock.advanceMs(60000);
    QTest::mouseClick(backupRestore, Qt::LeftButton);
    // After the restore the router lands on the dashboard.
    QTRY_COMPARE(w->router().current().path, QStringLiteral("/dashboard"));
    // Back to the single animal the copy held.
    QCOMPARE(animals(f), 1);
    const QList<BackupInfo> after = backup::list(folderOf(f));
    QCOMPARE(after.size(), 3);
    QCOMPARE(after[1].reason, QStringLiteral("before-restore"));
    // The pre-restore copy holds the 2 animals that were live before the restore.
    QCOMPARE(after[1].animals, 2);
}

void TestBackupPanel::exportsEverything()
{
    UiFixture f;
    FarmFixture fx(f.database.db(), f.clock);
    fx.animal(fx.farm(), QStringLiteral("Blanchette"));
    auto w = f.window(QStringLiteral("/settings"));
    ui::BackupPanel *panel = openDataTab(w.get());
    QVERIFY(panel);
    const QString zip = f.database.paths().dataDir + QStringLiteral("/tout.zip");
    // The hook supplies this path in place of the save dialog.
    ui::SaveDialogHook dialog(zip);
    FIND(QPushButton, exportAll, panel, QStringLiteral("exportAll"));
    FIND(QLabel, backupStatus, panel, QStringLiteral("backupStatus"));
    QTest::mouseClick(exportAll, Qt::LeftButton);
    // The button stays disabled while the export runs, so its being enabled again marks the end.
    QTRY_VERIFY(exportAll->isEnabled());
    QCOMPARE(backupStatus->text(), QStringLiteral("Archive enregistrée : ") + zip);
    // Zip archives start with the local file header signature PK\x03\x04.
    QVERIFY(fileBytes(zip).startsWith("PK\x03\x04"));
}

void TestBackupPanel::automaticFailureIsShown()
{
    UiFixture f;
    const QString folder = folderOf(f);
    {
        // The scope closes the blocker file before the schedule first runs.
        QFile blocker(folder); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    BackupSchedule schedule({f.database.path(), {}}, folder, f.clock);
    // Set before the window is built; the window is destroyed and the pointer cleared before the
    // schedule goes out of scope at the end of the test.
    f.ctx.backups = &schedule;
    auto w = f.window(QStringLiteral("/settings"));
    ui::BackupPanel *panel = openDataTab(w.get());
    QVERIFY(panel);
    FIND(QLabel, backupFailure, panel, QStringLiteral("backupFailure"));
    QVERIFY(backupFailure->isHidden());
    // Both silences the expected warning and makes the test fail if it is never logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^backup failed: ")));
    schedule.runNow();
    QTRY_VERIFY(backupFailure->isVisibleTo(panel));
    QVERIFY2(
        backupFailure->text().startsWith(QStringLiteral("La dernière sauvegarde automatique a échoué : ")),
        qPrintable(backupFailure->text()));

    // With the blocker gone the folder can be created, so the second run succeeds, the failure
    // label hides, and one copy is listed.
    QVERIFY(QFile::remove(folder));
    schedule.runNow();
    QTRY_VERIFY(backupFailure->isHidden());
    FIND(QTreeWidget, backupList, panel, QStringLiteral("backupList"));
    QTRY_COMPARE(backupList->topLevelItemCount(), 1);
    // The window goes first, then the context pointer, so nothing still refers to the local
    // schedule when it is destroyed.
    w.reset();
    f.ctx.backups = nullptr;
}

QTEST_MAIN(TestBackupPanel)
#include "tst_backup_panel.moc"
