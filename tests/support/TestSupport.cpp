/*
 * Builds the shared test fixtures: a temporary data folder whose paths feed a freshly opened
 * database, extra connections to that database file, a fixed test time, and paths into the build
 * and source trees.
 */
#include "TestSupport.h"

#include "core/host/Startup.h"

#include <QtTest>

namespace hestal::test {

// m_dir is declared before m_paths, so the directory exists when its path seeds them; if it cannot
// be created, qFatal stops the test program.
TempDataDir::TempDataDir() : m_paths{m_dir.path()}
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary directory");
}

TempDatabase::TempDatabase(int upToVersion) : m_db(openLocalDatabase(m_dir.paths(), upToVersion)) {}

std::unique_ptr<Database> TempDatabase::openAnother() const
{
    return Database::open(path(), localDatabaseOptions());
}

QDateTime defaultTestNow()
{
    return QDateTime(QDate(2024, 3, 5), QTime(8, 15, 30, 123), Qt::UTC);
}

QString binPath(const QString &name)
{
    return QStringLiteral(HESTAL_BIN_DIR) + QLatin1Char('/') + name;
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(HESTAL_SOURCE_DIR) + QLatin1Char('/') + relative;
}

} // namespace hestal::test
