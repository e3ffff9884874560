#pragma once
#include <QString>
#include <vector>

namespace hestal {

class Database;

struct Migration {
    int version;
    const char *description;
    const char *sql;
};

// The ordered schema history. Applied texts never change: new changes are new versions.
const std::vector<Migration> &migrations();
int latestSchemaVersion();

// Name of the bookkeeping table of applied migrations.
inline constexpr const char *migrationTable = "_hestal_migrations";

// Highest successfully applied version (0 for an empty file).
int schemaVersion(Database &db);

// Throws an Error naming the file when its bookkeeping records a version newer than any this
// program knows: such a file is never migrated down nor written to.
void refuseNewerSchema(Database &db);

// Applies every pending migration up to `upTo` (all when 0), each in its own transaction.
// Refuses with an Error when the text of an applied version has changed, and stops at the
// first failing migration (earlier versions stay applied). Returns the resulting version.
int applyMigrations(Database &db, int upTo = 0);

} // namespace hestal
