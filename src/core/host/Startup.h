#pragma once
#include "core/db/Database.h"
#include "core/state/AppPaths.h"
#include "core/util/Error.h"

#include <QThread>
#include <functional>
#include <memory>

namespace hestal {

// Text printed before the cause when the app cannot start.
inline constexpr const char *kStartupFailure = "error while running Hestal Desktop";

// The step of opening the data folder and its database that failed, so the window can tell the
// breeder in their own language what happened and what to do; the message stays the detail.
enum class StartupProblem {
    DataFolder,   // missing, not a folder, or not writable
    NewerVersion, // the database was written by a newer version
    Damaged,      // the database fails SQLite's checks or is not a database
    Update,       // a migration, or the copy taken before it, failed
    Other,
};

// An Error of openLocalDatabase(), with the step it came from.
class StartupError : public Error {
public:
    StartupError(StartupProblem problem, const Error &cause)
        : Error(cause.kind(), cause.message(), cause.httpStatus()), m_problem(problem)
    {
    }
    StartupProblem problem() const noexcept { return m_problem; }

private:
    StartupProblem m_problem;
};

// Throws an Error naming the data folder when that path is a file.
void refuseFileAsDataDir(const AppPaths &paths);

// Makes sure the data folder is a folder this user can write in, creating it private when
// missing (and making the per-user folder private when an older version left it open). Throws an
// Error naming the folder otherwise.
void prepareDataDir(const AppPaths &paths);

// Looks at an existing hestal.db on a read-only connection, before anything writes to it:
// refuses a file written by a newer version and, with `integrity`, a damaged one (SQLite's quick
// check). Throws an Error naming the file; returns the read-only connection otherwise.
std::unique_ptr<Database> inspectLocalDatabase(const QString &file, bool integrity = true);

// Runs SQLite's quick check on its own read-only connection; throws an Error naming the file
// when the file is damaged. It reads the whole file: about a tenth of a second for 10,000
// animals with 100,000 milk records.
void checkDatabaseIntegrity(const QString &file);

// Runs checkDatabaseIntegrity on a thread of its own, then calls `done` on `context`'s thread
// with an empty text when the file passed, else with the error's message. The thread must have
// finished (wait()) before it is destroyed.
std::unique_ptr<QThread> startIntegrityCheck(const QString &file, QObject *context,
                                             std::function<void(const QString &failure)> done);

// Prepares the data folder, checks an existing hestal.db, opens it (created private when
// missing) and applies the pending migrations (up to `upToVersion` when > 0). Throws a
// StartupError naming the file or folder on any failure, before writing anything to a file it
// refuses.
// Deferred leaves the integrity check to the caller, who runs it before anything writes to the
// file; it still runs here when a migration is pending.
enum class IntegrityCheck { Now, Deferred };
std::unique_ptr<Database> openLocalDatabase(const AppPaths &paths, int upToVersion = 0,
                                            IntegrityCheck integrity = IntegrityCheck::Now);

// The server address a fresh installation starts with: HESTAL_DEFAULT_API_URL when set (the
// demo run points it at the local reference server), else the build's default. One trailing
// slash is removed.
QString defaultApiUrl();

// The start-up purge of old collar readings; any failure is ignored.
void runStartupPurge(const AppPaths &paths);

} // namespace hestal
