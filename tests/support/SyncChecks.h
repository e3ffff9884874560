#pragma once
// Checks the sync tests share: both sides equal, a run without errors, no local change left
// where it will neither be sent nor be shown.
#include "SyncCompare.h"
#include "SyncFixture.h"
#include "core/db/EntityTypes.h"

#include <QtTest>

namespace hestal::test {

// Fails the calling test when the local tables and the server's records differ.
inline void expectInSync(SyncFixture &f)
{
    const QStringList diffs = compareWithServer(f.db(), f.server.allRecords());
    if (!diffs.isEmpty())
        QFAIL(qPrintable(diffs.join(QLatin1Char('\n'))));
}

inline void expectNoErrors(const SyncResult &r)
{
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
}

// Every change-log entry not pushed is pending, or in conflict on a record listed as a
// conflict, or failed with the server's reason. Returns the entries that are none of these.
inline QStringList strandedEntries(Database &db)
{
    QStringList out;
    for (const Row &e : db.select(QStringLiteral("SELECT * FROM change_log WHERE status <> 'pushed' AND "
                                                 "status <> 'pending'"))) {
        const QString status = e.value(QLatin1String("status")).toString();
        const QString type = e.value(QLatin1String("entity_type")).toString();
        const QString id = e.value(QLatin1String("entity_id")).toString();
        if (status == QLatin1String("failed") &&
            !e.value(QLatin1String("error_message")).toString().isEmpty())
            continue;
        if (status == QLatin1String("conflict") &&
            db.scalar(QStringLiteral("SELECT _conflict_state FROM ") + tableForEntity(type) +
                          QStringLiteral(" WHERE id = ?1"),
                      {id})
                    .toString() == QLatin1String("pending"))
            continue;
        out << QStringLiteral("entry %1 %2/%3 left in '%4'")
                   .arg(e.value(QLatin1String("id")).toInt())
                   .arg(type, id, status);
    }
    return out;
}

inline void expectNothingStranded(SyncFixture &f)
{
    const QStringList stranded = strandedEntries(f.db());
    QVERIFY2(stranded.isEmpty(), qPrintable(stranded.join(QLatin1Char('\n'))));
}

} // namespace hestal::test
