// The data folder and every file the app keeps in it are the user's alone, whatever the umask,
// and the per-user folder an older version left readable by all is closed on the next start.
#include "TestSupport.h"
#include "core/host/Startup.h"
#include "core/state/FarmBoundary.h"
#include "core/state/KeyValueFile.h"

#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace hestal;

namespace {

#ifdef Q_OS_UNIX
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

void setMode(const QString &path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Sets the process umask for the lifetime of the guard.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};
#endif

// Writes every file the app keeps in the data folder, as a first start would.
void writeEverything(const AppPaths &paths, std::unique_ptr<Database> &db)
{
    db = openLocalDatabase(paths);
    db->execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('k', 'v')"));
    LocalStorage storage(paths.localStorage());
    storage.setItem(QStringLiteral("language"), QStringLiteral("ar"));
    KeyValueFile ruvana(paths.ruvanaStore());
    writeFarmBoundary(ruvana,
                      QJsonArray{QJsonObject{{QStringLiteral("lat"), 36.7}, {QStringLiteral("lng"), 3.0}}});
}

} // namespace

class PrivateFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
#ifdef Q_OS_UNIX
    // umask 0 would leave everything open to all; 0277 would take the owner's own write away.
    void createdPrivate_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 0000") << 0;
        QTest::newRow("umask 0022") << 022;
        QTest::newRow("umask 0277") << 0277;
    }
    void createdPrivate()
    {
        QFETCH(int, mask);
        test::TempDataDir dir;
        const AppPaths paths{dir.file(QStringLiteral("data"))};
        std::unique_ptr<Database> db;
        {
            const Umask guard(mode_t(mask & 0777));
            writeEverything(paths, db);
        }
        QCOMPARE(modeOf(paths.dataDir), 0700);
        const QStringList files{paths.database(), paths.database() + QStringLiteral("-wal"),
                                paths.database() + QStringLiteral("-shm"), paths.localStorage(),
                                paths.ruvanaStore()};
        for (const QString &file : files)
            QVERIFY2(
                modeOf(file) == 0600,
                qPrintable(
                    QStringLiteral("%1 has mode %2").arg(file).arg(modeOf(file), 4, 8, QLatin1Char('0'))));
    }

    // An older version left the per-user folder and its files readable by every user.
    void perUserFolderOfAnOlderVersionIsClosed()
    {
        test::TempDataDir home;
        const QByteArray oldData = qgetenv("HESTAL_DATA_DIR"), oldXdg = qgetenv("XDG_DATA_HOME");
        qunsetenv("HESTAL_DATA_DIR");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        const auto restore = qScopeGuard([&] {
            qputenv("HESTAL_DATA_DIR", oldData);
            qputenv("XDG_DATA_HOME", oldXdg);
        });
        const AppPaths paths = AppPaths::resolve();
        QCOMPARE(paths.dataDir, home.file(QStringLiteral("com.mevra.hestal-desktop")));
        {
            const Umask guard(022);
            QVERIFY(QDir().mkpath(paths.dataDir));
            setMode(paths.dataDir, 0755);
            QFile storage(paths.localStorage());
            QVERIFY(storage.open(QIODevice::WriteOnly));
            storage.write("{}");
            storage.close();
            setMode(paths.localStorage(), 0644);
            auto db = Database::open(paths.database(), localDatabaseOptions());
            setMode(paths.database(), 0644);
        }
        QCOMPARE(modeOf(paths.dataDir), 0755);
        QCOMPARE(modeOf(paths.database()), 0644);

        auto db = openLocalDatabase(paths);
        QCOMPARE(modeOf(paths.dataDir), 0700);
        QCOMPARE(modeOf(paths.database()), 0600);
        QCOMPARE(modeOf(paths.localStorage()), 0600);
    }

    // A folder the user named himself keeps its permissions; the app's own files in it do not.
    void chosenFolderKeepsItsPermissions()
    {
        test::TempDataDir dir;
        const AppPaths paths{dir.file(QStringLiteral("shared"))};
        QVERIFY(QDir().mkpath(paths.dataDir));
        setMode(paths.dataDir, 0755);
        auto db = openLocalDatabase(paths);
        QCOMPARE(modeOf(paths.dataDir), 0755);
        QCOMPARE(modeOf(paths.database()), 0600);
    }
#else
    void createdPrivate()
    {
        QSKIP("the per-user application folder of Windows already is private");
    }
#endif
};

QTEST_GUILESS_MAIN(PrivateFilesTest)
#include "tst_private_files.moc"
