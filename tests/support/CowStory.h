#pragma once
// A cow's collar readings over days, with heats, fevers and silences put where a test wants them.
#include "core/db/Database.h"
#include "core/heat/HeatReading.h"

#include <QDateTime>

#include <QList>
#include <cmath>
#include <random>
#include <vector>

namespace hestal::test {

inline constexpr qint64 kHour = 3600;
inline constexpr qint64 kDay = 86400;
// 2026-03-02 00:00 UTC, a step boundary.
inline constexpr qint64 kStart = 1772409600;

struct Spell {
    double fromHours = 0; // since kStart
    double hours = 0;
};

// A cow read every five minutes: standing and grazing by day, lying at night and after midday,
// temperature with a small daily swing; in heat she moves three times as much, stands, is
// mounted now and then and warms by half a degree; in fever she warms by one and a half degrees
// and moves less.
struct CowStory {
    double days = 5;
    QList<Spell> heats;
    QList<Spell> fevers;
    QList<Spell> silences; // no reading at all
    quint32 seed = 7;

    std::vector<HeatReading> readings() const
    {
        std::mt19937 rng(seed);
        std::normal_distribution<double> g(0, 1);
        std::vector<HeatReading> out;
        double heading = 0, north = 0;
        for (qint64 t = kStart; t < kStart + qint64(days * kDay); t += 300) {
            const double h = double(t - kStart) / kHour;
            const auto within = [h](const QList<Spell> &spells) {
                for (const Spell &s : spells)
                    if (h >= s.fromHours && h < s.fromHours + s.hours)
                        return true;
                return false;
            };
            if (within(silences))
                continue;
            const bool heat = within(heats), fever = within(fevers);
            const double local = std::fmod(h + 1, 24);
            const bool lying = !heat && (local < 5 || local >= 22 || (local >= 12 && local < 14));
            const double move = (lying ? 0.3 : 1.0) * (heat ? 3.0 : 1.0) * (fever ? 0.6 : 1.0);
            HeatReading r;
            r.time = t;
            r.ax = g(rng) * 0.25 * move;
            r.ay = g(rng) * 0.25 * move;
            r.az = 9.81 + g(rng) * 0.2 * move;
            r.any = lying ? 45 + g(rng) * 5 : g(rng) * 6;
            r.anx = g(rng) * 4;
            if (heat && out.size() % 8 == 0) { // a mount received
                r.az += 4;
                r.anx += 30;
            }
            heading += g(rng) * (heat ? 80 : 15);
            r.anz = std::remainder(heading, 360.0);
            r.temperature = 38.5 + 0.2 * std::sin((local - 10) / 24 * 2 * M_PI) + g(rng) * 0.04 +
                            (heat ? 0.5 : 0.0) + (fever ? 1.5 : 0.0);
            north += lying ? 0 : 20 * move;
            r.latitude = 36.75 + (north + g(rng) * 3) / 111320.0;
            r.longitude = 3.04 + g(rng) * 3 / 90000.0;
            out.push_back(r);
        }
        return out;
    }
};

// Stores the readings of [from, to) as collar `collar`'s, as the pollers do.
inline void storeReadings(Database &db, const QString &collar, const std::vector<HeatReading> &readings,
                          qint64 from, qint64 to)
{
    db.transaction([&] {
        for (const HeatReading &r : readings) {
            if (r.time < from || r.time >= to)
                continue;
            db.execute(
                QStringLiteral(
                    "INSERT INTO sensor_data(com_port, animal_number, timestamp_reception, longitude, "
                    "latitude, year, ax, ay, az, gx, gy, gz, anx, \"any\", anz, temperature, charge, pv, "
                    "is_synced) VALUES ('COM3', ?1, ?2, ?3, ?4, 2026, ?5, ?6, ?7, 0, 0, 0, ?8, ?9, ?10, "
                    "?11, 80, 0, 0)"),
                {collar, QDateTime::fromSecsSinceEpoch(r.time, Qt::UTC).toString(Qt::ISODate), r.longitude,
                 r.latitude, r.ax, r.ay, r.az, r.anx, r.any, r.anz, r.temperature});
        }
    });
}

} // namespace hestal::test
