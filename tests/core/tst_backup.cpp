// Local backups: a consistent copy while another connection writes, rotation over a month, a
// failed copy that leaves everything as it was, the listing of each copy, and restore.
#include "DamagedFiles.h"
#include "FarmFixture.h"
#include "TestSupport.h"
#include "core/db/Backup.h"
#include "core/db/Migrations.h"
#include "core/host/Startup.h"
#include "core/util/Clock.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace hestal;
using namespace hestal::test;

namespace {

QString backupsOf(const AppPaths &paths)
{
    return paths.dataDir + QStringLiteral("/backups");
}

BackupSources sourcesOf(const AppPaths &paths)
{
    return BackupSources{paths.database(), {paths.ruvanaStore(), paths.localStorage()}};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

qint64 count(Database &db, const QString &sql)
{
    return db.scalar(sql).toLongLong();
}

std::unique_ptr<Database> openCopy(const QString &file)
{
    Database::Options o = localDatabaseOptions();
    o.readOnly = true;
    o.create = false;
    o.wal = false;
    return Database::open(file, o);
}

// Fills app_settings with `rows` settings of about 200 bytes: a file of many pages.
void fillSettings(Database &db, int rows, const QString &prefix = QStringLiteral("k"))
{
    db.transaction([&] {
        for (int i = 0; i < rows; ++i)
            db.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?1, ?2)"),
                       {QString(prefix + QString::number(i)), QString(200, QLatin1Char('v'))});
    });
}

// The file size limit of the process, put back when the guard ends; writes past it fail as on a
// full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
};

} // namespace

class BackupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copyHoldsTheDataAndSideFiles();
    void copyWhileAnotherConnectionWritesIsConsistent();
    void rotationOverAMonth_data();
    void rotationOverAMonth();
    void rotateDeletesSideFilesToo();
    void failedCopyLeavesEverythingAsItWas_data();
    void failedCopyLeavesEverythingAsItWas();
    void listingReadsEachCopy();
    void restoreRefusesUnusableCopies_data();
    void restoreRefusesUnusableCopies();
    void restoreReplacesAndMigrates();
    void migrationIsPrecededByABackup();
};

void BackupTest::copyHoldsTheDataAndSideFiles()
{
    TempDatabase t;
    FixedClock clock(defaultTestNow());
    FarmFixture fx(t.db(), clock);
    fx.animal(fx.farm(), QStringLiteral("Blanchette"));
    writeFile(t.paths().ruvanaStore(), "{\"boundary\": []}");
    writeFile(t.paths().localStorage(), "{\"state\": {}}");

    const Result<QString> taken = backup::take(sourcesOf(t.paths()), backupsOf(t.paths()), clock);
    QVERIFY2(taken.ok(), taken.ok() ? "" : qPrintable(taken.error().message()));
    QCOMPARE(QFileInfo(taken.value()).fileName(), QStringLiteral("hestal-20240305-081530Z.db"));
    QCOMPARE(fileBytes(backup::sideFileOf(taken.value(), t.paths().ruvanaStore())),
             QByteArray("{\"boundary\": []}"));
    QCOMPARE(fileBytes(backup::sideFileOf(taken.value(), t.paths().localStorage())),
             QByteArray("{\"state\": {}}"));
    // A plain file a read-only connection opens, not a WAL file needing its companions.
    auto copy = openCopy(taken.value());
    QCOMPARE(copy->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    QCOMPARE(count(*copy, QStringLiteral("SELECT count(*) FROM animals")), 1);
    QCOMPARE(count(*copy, QStringLiteral("SELECT count(*) FROM change_log WHERE status = 'pending'")), 2);

    // A second copy within the same second does not overwrite the first.
    const Result<QString> again = backup::take(sourcesOf(t.paths()), backupsOf(t.paths()), clock);
    QVERIFY(again.ok());
    QCOMPARE(QFileInfo(again.value()).fileName(), QStringLiteral("hestal-20240305-081531Z.db"));
}

void BackupTest::copyWhileAnotherConnectionWritesIsConsistent()
{
    TempDatabase t;
    fillSettings(t.db(), 2000, QStringLiteral("seed"));
    // Each transaction of the writer adds ten rows: a consistent copy holds a multiple of ten.
    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    std::thread writer([&] {
        auto db = t.openAnother();
        for (int b = 0; !stop; ++b) {
            db->transaction([&] {
                for (int i = 0; i < 10; ++i)
                    db->execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?1, ?2)"),
                                {QStringLiteral("w%1-%2").arg(b).arg(i), QString(300, QLatin1Char('w'))});
            });
            ++batches;
        }
    });
    const QString target = t.paths().dataDir + QStringLiteral("/copy.db");
    BackupOptions options;
    options.pagesPerStep = 2;
    // Steps apart enough for the writer to commit between them.
    options.betweenSteps = [&] {
        const int seen = batches;
        for (int i = 0; i < 50 && batches == seen; ++i)
            QThread::usleep(200);
    };
    const Result<void> copied = backup::copyDatabase(t.path(), target, options);
    stop = true;
    writer.join();
    QVERIFY2(copied.ok(), copied.ok() ? "" : qPrintable(copied.error().message()));
    QVERIFY(batches > 0);

    auto copy = openCopy(target);
    QCOMPARE(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(count(*copy, QStringLiteral("SELECT count(*) FROM app_settings WHERE key LIKE 'seed%'")), 2000);
    const qint64 written =
        count(*copy, QStringLiteral("SELECT count(*) FROM app_settings WHERE key LIKE 'w%'"));
    QCOMPARE(written % 10, 0);
    QCOMPARE(schemaVersion(*copy), latestSchemaVersion());
}

void BackupTest::rotationOverAMonth_data()
{
    QTest::addColumn<QList<int>>("takenOnDays"); // days of December 2024 with one copy at 02:00 UTC
    QTest::addColumn<QList<int>>("keptDays");
    QList<int> month;
    for (int d = 1; d <= 31; ++d)
        month << d;
    // Dec 2024: weeks start on Mondays 2, 9, 16, 23, 30. Daily: 25–31; weekly: the newest of the
    // weeks of the 23rd (24th), 16th (22nd), 9th (15th) and 2nd (8th).
    QTest::newRow("every day") << month << QList<int>{31, 30, 29, 28, 27, 26, 25, 24, 22, 15, 8};
    QTest::newRow("a week of copies") << QList<int>{1, 2, 3, 4, 5, 6, 7} << QList<int>{7, 6, 5, 4, 3, 2, 1};
    // Days without a copy (the PC was off) do not count: the seven newest days that have one,
    // then Sunday the 8th (newest of the week of the 2nd, before the 5th and the 3rd) and Sunday
    // the 1st (week of November 25).
    QTest::newRow("gaps") << QList<int>{1, 3, 5, 8, 12, 14, 18, 19, 20, 21, 28}
                          << QList<int>{28, 21, 20, 19, 18, 14, 12, 8, 1};
    QTest::newRow("none") << QList<int>{} << QList<int>{};
}

void BackupTest::rotationOverAMonth()
{
    QFETCH(QList<int>, takenOnDays);
    QFETCH(QList<int>, keptDays);
    TempDataDir dir;
    const QString folder = backupsOf(dir.paths());
    QVERIFY(QDir().mkpath(folder));
    FixedClock clock(QDateTime(QDate(2024, 12, 1), QTime(2, 0), Qt::UTC));
    // Each day's copy is written then rotated, as the daily schedule does; the day also gets an
    // earlier copy before a migration, which the day's later copy replaces.
    for (int day : std::as_const(takenOnDays)) {
        clock.set(QDateTime(QDate(2024, 12, day), QTime(1, 0), Qt::UTC));
        writeFile(QDir(folder).filePath(backup::fileName(clock.now(), QStringLiteral("before-migration"))),
                  "x");
        clock.set(QDateTime(QDate(2024, 12, day), QTime(2, 0), Qt::UTC));
        writeFile(QDir(folder).filePath(backup::fileName(clock.now())), "x");
        backup::rotate(folder, clock);
    }
    QStringList expected;
    for (int day : std::as_const(keptDays))
        expected << backup::fileName(QDateTime(QDate(2024, 12, day), QTime(2, 0), Qt::UTC));
    QStringList kept = QDir(folder).entryList(QDir::Files);
    std::sort(kept.begin(), kept.end(), std::greater<>());
    QCOMPARE(kept, expected);
}

void BackupTest::rotateDeletesSideFilesToo()
{
    TempDataDir dir;
    const QString folder = backupsOf(dir.paths());
    QVERIFY(QDir().mkpath(folder));
    // Days are counted where the breeder is: 23:30 UTC on the 1st is already the 2nd in Algiers.
    FixedClock clock(QDateTime(QDate(2024, 12, 2), QTime(12, 0), Qt::UTC), QTimeZone("Africa/Algiers"));
    const auto put = [&](const QDateTime &at) {
        const QString file = QDir(folder).filePath(backup::fileName(at));
        writeFile(file, "x");
        writeFile(backup::sideFileOf(file, dir.paths().ruvanaStore()), "{}");
        return QFileInfo(file).fileName();
    };
    const QString lateEvening = put(QDateTime(QDate(2024, 12, 1), QTime(22, 30), Qt::UTC));
    const QString afterMidnight = put(QDateTime(QDate(2024, 12, 1), QTime(23, 30), Qt::UTC));
    writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "mine");
    QCOMPARE(backup::rotate(folder, clock), QStringList());

    // A later copy the same local day replaces the one after midnight, with its side file.
    put(QDateTime(QDate(2024, 12, 2), QTime(10, 0), Qt::UTC));
    QCOMPARE(backup::rotate(folder, clock), QStringList{afterMidnight});
    const QStringList left = QDir(folder).entryList(QDir::Files);
    QVERIFY(!left.contains(afterMidnight.chopped(3) + QStringLiteral(".ruvana.json")));
    QVERIFY(left.contains(lateEvening));
    QVERIFY(left.contains(lateEvening.chopped(3) + QStringLiteral(".ruvana.json")));
    QVERIFY(left.contains(QStringLiteral("notes.txt")));
}

void BackupTest::failedCopyLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("disk full") << QStringLiteral("disk full");
    QTest::newRow("backup folder is a file") << QStringLiteral("folder");
}

void BackupTest::failedCopyLeavesEverythingAsItWas()
{
    QFETCH(QString, fault);
    TempDatabase t;
    FixedClock clock(defaultTestNow());
    fillSettings(t.db(), 1500);
    writeFile(t.paths().ruvanaStore(), "{}");
    const QString folder = backupsOf(t.paths());
    const Result<QString> earlier = backup::take(sourcesOf(t.paths()), folder, clock);
    QVERIFY(earlier.ok());
    const QByteArray earlierBytes = fileBytes(earlier.value());
    const QStringList before = QDir(folder).entryList(QDir::Files);
    clock.advanceMs(86400000);

    Result<QString> failed = QString();
    if (fault == QLatin1String("disk full")) {
        // The copy needs several hundred KiB; the disk takes 64 KiB more.
        FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.ok());
        failed = backup::take(sourcesOf(t.paths()), folder, clock);
    } else {
        const QString other = t.paths().dataDir + QStringLiteral("/elsewhere");
        writeFile(other, "not a folder");
        failed = backup::take(sourcesOf(t.paths()), other, clock);
    }
    QVERIFY(!failed.ok());
    QVERIFY2(failed.error().isDatabase(), qPrintable(failed.error().message()));
    QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    QCOMPARE(fileBytes(earlier.value()), earlierBytes);
    QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(count(t.db(), QStringLiteral("SELECT count(*) FROM app_settings WHERE key LIKE 'k%'")), 1500);
    // Once there is room the next copy works.
    QVERIFY(backup::take(sourcesOf(t.paths()), folder, clock).ok());
}

void BackupTest::listingReadsEachCopy()
{
    TempDatabase t;
    FixedClock clock(defaultTestNow());
    FarmFixture fx(t.db(), clock);
    const QString farm = fx.farm();
    fx.animal(farm, QStringLiteral("Blanchette"));
    const QString gone = fx.animal(farm, QStringLiteral("Partie"));
    fx.store.animals.remove(gone);
    const QString folder = backupsOf(t.paths());
    const Result<QString> good = backup::take(sourcesOf(t.paths()), folder, clock);
    QVERIFY(good.ok());

    TempDataDir damagedDir;
    QVERIFY(writeDamagedDatabase(damagedDir.paths()));
    const QString damaged = QDir(folder).filePath(backup::fileName(clock.now().addDays(1)));
    QVERIFY(QFile::copy(damagedDir.paths().database(), damaged));
    const QString notADatabase = QDir(folder).filePath(backup::fileName(clock.now().addDays(2)));
    writeFile(notADatabase, QByteArray(8192, 'z'));
    writeFile(QDir(folder).filePath(QStringLiteral("hestal-x.db")), "not a backup name");

    const QList<BackupInfo> infos = backup::list(folder);
    QCOMPARE(infos.size(), 3);
    QCOMPARE(infos[0].file, QFileInfo(notADatabase).absoluteFilePath());
    QVERIFY(infos[0].damaged);
    QCOMPARE(infos[1].file, QFileInfo(damaged).absoluteFilePath());
    QVERIFY(infos[1].damaged);
    QVERIFY(!infos[2].damaged);
    QCOMPARE(infos[2].takenAt, defaultTestNow().addMSecs(-123));
    QCOMPARE(infos[2].animals, 1);
    QCOMPARE(infos[2].pendingChanges,
             count(t.db(), QStringLiteral("SELECT count(*) FROM change_log WHERE status = 'pending'")));
    QVERIFY(infos[2].pendingChanges > 0);
    QCOMPARE(infos[2].size, QFileInfo(good.value()).size());
    QCOMPARE(infos[2].schemaVersion, latestSchemaVersion());
    QCOMPARE(backup::newest(folder), clock.now().addDays(2).addMSecs(-123));
}

void BackupTest::restoreRefusesUnusableCopies_data()
{
    QTest::addColumn<QString>("copy");
    QTest::addColumn<ErrorKind>("kind");
    QTest::newRow("damaged") << QStringLiteral("damaged") << ErrorKind::Corrupt;
    QTest::newRow("not a database") << QStringLiteral("junk") << ErrorKind::Corrupt;
    QTest::newRow("newer schema") << QStringLiteral("newer") << ErrorKind::InvalidInput;
}

void BackupTest::restoreRefusesUnusableCopies()
{
    QFETCH(QString, copy);
    QFETCH(ErrorKind, kind);
    TempDatabase t;
    FixedClock clock(defaultTestNow());
    FarmFixture fx(t.db(), clock);
    fx.farm(QStringLiteral("Actuelle"));
    TempDataDir other;
    if (copy == QLatin1String("damaged"))
        QVERIFY(writeDamagedDatabase(other.paths()));
    else if (copy == QLatin1String("newer"))
        writeNewerDatabase(other.paths());
    else
        writeFile(other.paths().database(), QByteArray(8192, 'z'));
    const QByteArray liveBefore = fileBytes(t.path());

    const Result<QString> restored =
        backup::restore(other.paths().database(), sourcesOf(t.paths()), backupsOf(t.paths()), clock);
    QVERIFY(!restored.ok());
    QCOMPARE(restored.error().kind(), kind);
    QCOMPARE(fileBytes(t.path()), liveBefore);
    QCOMPARE(t.db().scalar(QStringLiteral("SELECT name FROM elevages")).toString(),
             QStringLiteral("Actuelle"));
    // Nothing was backed up for a restore that never started.
    QVERIFY(backup::list(backupsOf(t.paths())).isEmpty());
}

void BackupTest::restoreReplacesAndMigrates()
{
    // A copy from an older version (schema 9) with its farm boundary.
    TempDatabase older(9);
    older.db().execute(QStringLiteral("INSERT INTO elevages (id, name, created_at, updated_at) VALUES "
                                      "('old-farm', 'Ancienne', 'now', 'now')"));
    writeFile(older.paths().ruvanaStore(), "{\"from\": \"backup\"}");
    FixedClock clock(defaultTestNow());
    const Result<QString> copy = backup::take(sourcesOf(older.paths()), backupsOf(older.paths()), clock);
    QVERIFY(copy.ok());

    TempDatabase t;
    FarmFixture fx(t.db(), clock);
    fx.farm(QStringLiteral("Actuelle"));
    writeFile(t.paths().ruvanaStore(), "{\"from\": \"live\"}");
    clock.advanceMs(60000);
    const Result<QString> restored =
        backup::restore(copy.value(), sourcesOf(t.paths()), backupsOf(t.paths()), clock);
    QVERIFY2(restored.ok(), restored.ok() ? "" : qPrintable(restored.error().message()));

    // The state before the restore was kept first, whole.
    QString reason;
    QVERIFY(backup::timeOfName(restored.value(), &reason).isValid());
    QCOMPARE(reason, QStringLiteral("before-restore"));
    auto saved = openCopy(restored.value());
    QCOMPARE(saved->scalar(QStringLiteral("SELECT name FROM elevages")).toString(),
             QStringLiteral("Actuelle"));
    QCOMPARE(fileBytes(backup::sideFileOf(restored.value(), t.paths().ruvanaStore())),
             QByteArray("{\"from\": \"live\"}"));

    // The open connection reads the restored rows, migrated to this version's schema.
    QCOMPARE(t.db().scalar(QStringLiteral("SELECT group_concat(name) FROM elevages")).toString(),
             QStringLiteral("Ancienne"));
    QCOMPARE(schemaVersion(t.db()), latestSchemaVersion());
    QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(fileBytes(t.paths().ruvanaStore()), QByteArray("{\"from\": \"backup\"}"));
}

void BackupTest::migrationIsPrecededByABackup()
{
    TempDataDir dir;
    const QString folder = backupsOf(dir.paths());
    openLocalDatabase(dir.paths(), 9); // a new file: nothing to keep
    QVERIFY(backup::list(folder).isEmpty());

    openLocalDatabase(dir.paths());
    const QList<BackupInfo> copies = backup::list(folder);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies[0].reason, QStringLiteral("before-migration"));
    QCOMPARE(copies[0].schemaVersion, 9);
    QVERIFY(!copies[0].damaged);

    openLocalDatabase(dir.paths()); // nothing to migrate: no copy
    QCOMPARE(backup::list(folder).size(), 1);
}

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
