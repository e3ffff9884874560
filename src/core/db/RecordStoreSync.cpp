// Section `sync`: forwards to the sync engine on the store's connection.
#include "db/AppState.h"
#include "db/KeyValueFile.h"
#include "db/RecordStore.h"

namespace hestal {

namespace {

// Reads one key from local storage. A null storage, a missing item or any exception from getItem
// all give an empty string, so a broken store never stops a pull.
QString stored(LocalStorage *storage, const char *key)
{
    if (!storage)
        return {};
    try {
        return storage->getItem(QLatin1String(key)).value_or(QString());
    } catch (...) {
        return {};
    }
}

} // namespace

SyncResult SyncSection::runCycle(HttpTransport &http, const QString &apiUrl, const QString &token,
                                 const QString &deviceId, const PayloadContext &context)
{
    // Each call builds a new SyncEngine on the section's database and clock, so no engine state
    // carries over from one call to the next.
    return SyncEngine(c.db, c.clock, &http, context).runSyncCycle(apiUrl, token, deviceId);
}

SyncResult SyncSection::pull(HttpTransport &http, const QString &apiUrl, const QString &token,
                             LocalStorage *storage)
{
    QString deviceId = stored(storage, AppState::kDeviceIdKey);
    // With no stored device id, the pull still runs, under the fixed id "manual-pull".
    if (deviceId.isEmpty())
        deviceId = QStringLiteral("manual-pull");
    PayloadContext context;
    // Only the user id is filled into the payload context; every other field keeps its default.
    context.userId = stored(storage, AppState::kUserIdKey);
    return runCycle(http, apiUrl, token, deviceId, context);
}

QJsonObject SyncSection::push()
{
    // Nothing is sent: the result always reports zero pushed, zero failed and one error that
    // points the caller to runSyncCycle.
    return {{QStringLiteral("pushed"), 0},
            {QStringLiteral("failed"), 0},
            {QStringLiteral("errors"), QJsonArray{QStringLiteral("Use sync-engine runSyncCycle()")}}};
}

QJsonArray SyncSection::getConflicts()
{
    // Conflict and status queries construct the engine with no transport.
    return SyncEngine(c.db, c.clock, nullptr).getConflicts();
}

int SyncSection::getConflictCount()
{
    return SyncEngine(c.db, c.clock, nullptr).getConflictCount();
}

void SyncSection::resolveConflict(const QString &entityType, const QString &entityId,
                                  const QString &resolution, HttpTransport *http, const QString &apiUrl,
                                  const QString &token)
{
    // The transport is a pointer here and may be null; it goes to the engine unchanged.
    SyncEngine(c.db, c.clock, http).resolveConflict(entityType, entityId, resolution, apiUrl, token);
}

Rows SyncSection::getSyncStatus()
{
    return SyncEngine(c.db, c.clock, nullptr).getSyncStatus();
}

} // namespace hestal
