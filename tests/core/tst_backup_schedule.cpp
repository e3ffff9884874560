// The window's automatic backups: taken when the newest copy is a day old, never twice at once,
// and a failure reported once until a copy succeeds again.
#include "TestSupport.h"
#include "core/db/BackupSchedule.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

class BackupScheduleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copiesWhenTheNewestIsADayOld();
    void failureIsReportedOnce();
};

void BackupScheduleTest::copiesWhenTheNewestIsADayOld()
{
    TempDatabase t;
    FixedClock clock(defaultTestNow());
    const QString folder = t.paths().dataDir + QStringLiteral("/backups");
    BackupSchedule schedule(BackupSources{t.path(), {}}, folder, clock);
    QSignalSpy done(&schedule, &BackupSchedule::succeeded);
    QSignalSpy started(&schedule, &BackupSchedule::started);
    schedule.start(60 * 60 * 1000); // no copy yet: one now
    schedule.runNow();              // one is being written: nothing more
    QVERIFY(done.wait());
    QCOMPARE(started.size(), 1);
    QCOMPARE(backup::list(folder).size(), 1);

    clock.advanceMs(BackupSchedule::kMaxAgeMs - 1000);
    schedule.start(60 * 60 * 1000);
    QCOMPARE(started.size(), 1);
    QVERIFY(!schedule.isDue());

    clock.advanceMs(1000);
    QVERIFY(schedule.isDue());
    schedule.start(60 * 60 * 1000);
    QVERIFY(done.wait());
    QCOMPARE(started.size(), 2);
    QCOMPARE(backup::list(folder).size(), 2);
}

void BackupScheduleTest::failureIsReportedOnce()
{
    TempDatabase t;
    FixedClock clock(defaultTestNow());
    const QString folder = t.paths().dataDir + QStringLiteral("/backups");
    {
        QFile blocker(folder); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    BackupSchedule schedule(BackupSources{t.path(), {}}, folder, clock);
    QSignalSpy failed(&schedule, &BackupSchedule::failed);
    QSignalSpy done(&schedule, &BackupSchedule::succeeded);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^backup failed: ")));
    for (int attempt = 0; attempt < 3; ++attempt) {
        schedule.runNow();
        QTRY_VERIFY(!schedule.isRunning());
    }
    QCOMPARE(failed.size(), 1);
    QVERIFY(!schedule.lastFailure().isEmpty());

    QVERIFY(QFile::remove(folder));
    schedule.runNow();
    QVERIFY(done.wait());
    QVERIFY(schedule.lastFailure().isEmpty());
    // A new failure after a success is reported again.
    QVERIFY(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^backup failed: ")));
    schedule.runNow();
    QTRY_VERIFY(!schedule.isRunning());
    QCOMPARE(failed.size(), 2);
}

QTEST_GUILESS_MAIN(BackupScheduleTest)
#include "tst_backup_schedule.moc"
