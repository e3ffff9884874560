#pragma once
// Shared fixtures of the test suites: temporary data folders with a migrated database and a
// fixed clock.
#include "core/db/Database.h"
#include "core/state/AppPaths.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"

#include <QMetaType>
#include <QTemporaryDir>
#include <memory>

// Errors and their kinds as columns of data-driven tests.
Q_DECLARE_METATYPE(hestal::Error)
Q_DECLARE_METATYPE(hestal::ErrorKind)

namespace hestal::test {

// A fresh data folder in a temporary directory, removed with the fixture.
class TempDataDir {
public:
    TempDataDir();
    const AppPaths &paths() const { return m_paths; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    AppPaths m_paths;
};

// A migrated hestal.db (to the latest version unless told otherwise) on the main connection's options.
class TempDatabase {
public:
    explicit TempDatabase(int upToVersion = 0);
    Database &db() { return *m_db; }
    const AppPaths &paths() const { return m_dir.paths(); }
    QString path() const { return m_dir.paths().database(); }
    // A second, independent connection to the same file.
    std::unique_ptr<Database> openAnother() const;

private:
    TempDataDir m_dir;
    std::unique_ptr<Database> m_db;
};

// 2024-03-05T08:15:30.123Z unless told otherwise.
QDateTime defaultTestNow();

// Path of a built executable in build/bin.
QString binPath(const QString &name);

// Path of a file of the source tree, relative to its top folder.
QString sourcePath(const QString &relative);

} // namespace hestal::test
