#pragma once
#include "db/Database.h"
#include "host/AppPaths.h"

#include <memory>

namespace hestal {

// Text printed before the cause when the app cannot start.
inline constexpr const char *kStartupFailure = "error while running Hestal Desktop";

// Options of the main connection: WAL, synchronous FULL (a farm PC loses power; a committed
// entry must survive), foreign keys ON, busy time-out 5000 ms.
Database::Options localDatabaseOptions();

// Creates the data folder, opens hestal.db and applies the pending migrations (up to
// `upToVersion` when > 0). Throws an Error naming the file on any failure.
std::unique_ptr<Database> openLocalDatabase(const AppPaths &paths, int upToVersion = 0);

// The server address a fresh installation starts with: HESTAL_DEFAULT_API_URL when set (the
// demo run points it at the local reference server), else the build's default. One trailing
// slash is removed.
QString defaultApiUrl();

// The start-up purge of old collar readings; any failure is ignored.
void runStartupPurge(const AppPaths &paths);

} // namespace hestal
