/*
 * Sets up everything a sync test needs in member order. The server starts and the token is fetched
 * in the initializer list before the local database, store and engine exist. run() performs one
 * sync cycle against the server's API URL with that token and a fixed string. mark, pullCount and
 * entries read sync_metadata and change_log directly.
 */
#pragma once
// A local database, a running reference server, a signed-in token and a sync engine talking
// to it over real loopback HTTP.
#include "RefServerProcess.h"
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "core/util/Clock.h"

#include <memory>

namespace hestal::test {

struct SyncFixture {
    explicit SyncFixture(const QStringList &serverArgs = {})
        : server(serverArgs), token(server.login()), store(local.db(), SystemClock::instance()),
          engine(local.db(), SystemClock::instance(), &http)
    {
    }
    // Each call is a full cycle; tests call it repeatedly and inspect the database between runs.
    SyncResult run() { return engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-test")); }
    Database &db() { return local.db(); }
    QString mark(const QString &type)
    {
        return db()
            .scalar(QStringLiteral("SELECT high_water_mark FROM sync_metadata WHERE entity_type = ?1"),
                    {type})
            .toString();
    }
    int pullCount(const QString &type)
    {
        return db()
            .scalar(QStringLiteral("SELECT pull_count FROM sync_metadata WHERE entity_type = ?1"), {type})
            .toInt();
    }
    // Counts change-log entries of one status, such as pending or pushed, across all entity types.
    int entries(const QString &status)
    {
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM change_log WHERE status = ?1"), {status})
            .toInt();
    }
    // A farm and a cow created locally (two pending CREATE entries).
    QPair<QString, QString> createFarmAndCow()
    {
        // The farm is created first because the cow's elevage_id needs its id.
        const Row farm = store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme Locale")},
                                                {QStringLiteral("wilaya"), QStringLiteral("Blida")}});
        const QString farmId = farm.value(QLatin1String("id")).toString();
        const Row cow = store.animals.create({{QStringLiteral("name"), QStringLiteral("Zina")},
                                              {QStringLiteral("boucle_number"), QStringLiteral("DZ-0001")},
                                              {QStringLiteral("sex"), QStringLiteral("femelle")},
                                              {QStringLiteral("birth_date"), QStringLiteral("2020-04-01")},
                                              {QStringLiteral("elevage_id"), farmId}});
        return {farmId, cow.value(QLatin1String("id")).toString()};
    }

    // Declared before token so that login() in the initializer list has a running server.
    RefServerProcess server;
    QString token;
    TempDatabase local;
    // Declared before engine, which is given its address during construction.
    QtHttpTransport http;
    RecordStore store;
    SyncEngine engine;
};

} // namespace hestal::test
