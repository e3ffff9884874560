/*
 * Seeds one farm, 2,000 female animals, 5,000 reproduction cycles and 6,000 inseminations inside a
 * single transaction, with short ids such as a0, c0 and i0. Cycles and inseminations are spread
 * over the animals by index modulo 2,000: animals a0 to a999 get three cycles, a1000 to a1999 get
 * two, and every animal gets three inseminations. Every date and status comes from the loop index,
 * so each call writes the same herd.
 */
#pragma once
// What the reproduction screens' benchmarks share: a herd of 2,000 animals with 5,000 cycles and
// 6,000 inseminations.
#include "core/db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace hestal::bench {

inline void seedReproductionHerd(Database &db)
{
    // All 13,001 inserts run inside this one db.transaction call, so the seed is committed as a
    // single unit.
    db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO elevages(id, name, created_at, updated_at) "
                                  "VALUES ('farm', 'Ferme', '2024-01-01', '2024-01-01')"));
        const QString animal =
            QStringLiteral("INSERT INTO animals(id, name, boucle_number, sex, status, elevage_id, is_synced, "
                           "created_at, updated_at) VALUES (?1, ?2, ?3, 'femelle', 'ACTIVE', 'farm', 1, "
                           "'2024-01-01', '2024-01-01')");
        // ?3 is bound twice, so each cycle's calving_date and lactation_start hold the same date.
        const QString cycle = QStringLiteral(
            "INSERT INTO reproduction_cycles(id, animal_id, calving_date, calving_type, status, "
            "next_ia_date, "
            "lactation_start, is_synced, created_at) VALUES (?1, ?2, ?3, 'eutocique', ?4, ?5, ?3, 1, ?6)");
        const QString insemination =
            QStringLiteral("INSERT INTO inseminations(id, animal_id, date, status, expected_calving_date, "
                           "is_synced, created_at) VALUES (?1, ?2, ?3, ?4, ?5, 1, '2024-01-01')");
        // Ear tags are the index zero-padded to five digits, e.g. a = 42 gives DZ-00042.
        for (int a = 0; a < 2000; ++a)
            db.execute(animal, {QStringLiteral("a%1").arg(a), QStringLiteral("Vache %1").arg(a),
                                QStringLiteral("DZ-%1").arg(a, 5, 10, QLatin1Char('0'))});
        const QDate base(2022, 1, 1);
        // Calving dates repeat every 700 days from 2022-01-01, so c = 0 and c = 700 both calve on
        // that day. Every third cycle is stored as 'actif' and the rest as 'ACTIVE', so both
        // spellings are present. The next IA date is calving + 60 days. created_at is 08:00 UTC on
        // the calving day plus c seconds, so cycles that share a day still differ: c = 700 gives
        // 08:11:40.
        for (int c = 0; c < 5000; ++c) {
            const QDate calving = base.addDays(c % 700);
            db.execute(cycle,
                       {QStringLiteral("c%1").arg(c), QStringLiteral("a%1").arg(c % 2000),
                        calving.toString(Qt::ISODate),
                        c % 3 == 0 ? QStringLiteral("actif") : QStringLiteral("ACTIVE"),
                        calving.addDays(60).toString(Qt::ISODate),
                        QDateTime(calving, QTime(8, 0), Qt::UTC).addSecs(c).toString(Qt::ISODateWithMs)});
        }
        // Insemination dates start 40 days after the base and repeat every 700 days, e.g. i = 0
        // gives 2022-02-10. One in four is 'réussie' and the rest 'en_attente'. Expected calving
        // falls 280 days after the insemination.
        for (int i = 0; i < 6000; ++i) {
            const QDate date = base.addDays(40 + i % 700);
            db.execute(insemination, {QStringLiteral("i%1").arg(i), QStringLiteral("a%1").arg(i % 2000),
                                      date.toString(Qt::ISODate),
                                      i % 4 == 0 ? QStringLiteral("réussie") : QStringLiteral("en_attente"),
                                      date.addDays(280).toString(Qt::ISODate)});
        }
    });
}

} // namespace hestal::bench
