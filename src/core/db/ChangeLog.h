#pragma once
#include "core/db/Database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

namespace hestal {

class Clock;

// The outbox of local changes: one entry per create, update or delete of a synchronised record.
class ChangeLog {
public:
    static constexpr int kRetryLimit = 5;
    // Entries the push may still send.
    static constexpr const char *kPushable = "(status = 'pending' OR (status = 'failed' AND attempts < 5))";
    // Entries whose local change is still open (pull uses this to detect collisions).
    static constexpr const char *kUnresolved =
        "(status IN ('pending','conflict') OR (status = 'failed' AND attempts < 5))";

    ChangeLog(Database &db, const Clock &clock) : m_db(db), m_clock(clock) {}

    // Appends one pending entry; an entity type without a local table only logs a warning.
    void recordChange(const QString &entityType, const QString &entityId, const QString &operation,
                      const std::optional<QJsonObject> &payload = std::nullopt);

    int count();
    QJsonArray queue();
    int clear();

private:
    Database &m_db;
    const Clock &m_clock;
};

} // namespace hestal
