#include "HerdModel.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kGravity = 9.81;
constexpr double kMetresPerDegree = 111320.0;

// Chance of lying at each local hour: nights, the early afternoon, short bouts otherwise.
double lyingChance(double hour)
{
    if (hour < 5 || hour >= 22)
        return 0.8;
    if (hour >= 12 && hour < 15)
        return 0.55;
    if ((hour >= 6 && hour < 10) || (hour >= 16 && hour < 20))
        return 0.15; // grazing bouts
    return 0.35;
}

// How busy a standing cow is at each hour, 1 = her ordinary grazing.
double busyness(double hour)
{
    if ((hour >= 6 && hour < 10) || (hour >= 16 && hour < 20))
        return 1.3;
    if (hour < 5 || hour >= 22)
        return 0.5;
    return 0.9;
}

QString isoUtc(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

} // namespace

HerdModel::HerdModel(HerdConfig config) : m_config(config)
{
    std::mt19937 rng(config.seed * 2654435761u + 17u);
    std::uniform_real_distribution<double> unit(0, 1);
    const qint64 end = config.start + qint64(config.days) * 86400;
    for (int cow = 0; cow < config.cows; ++cow) {
        // The first heat somewhere in the first cycle, then every 18–24 days; a few cows are
        // pregnant and have none.
        if (unit(rng) < 0.1)
            continue;
        qint64 onset = config.start + qint64(unit(rng) * 21 * 86400);
        while (onset < end) {
            const qint64 length = qint64((8 + unit(rng) * 10) * 3600); // 8–18 h of standing heat
            m_heats.append({cow, onset, length});
            onset += qint64((18 + unit(rng) * 6) * 86400);
        }
    }
    for (int cow = 0; cow < config.cows; ++cow)
        if (unit(rng) < 0.15) // a fever: one or two days, not a heat
            m_fevers.append({cow, config.start + qint64(unit(rng) * (config.days - 2) * 86400),
                             qint64((24 + unit(rng) * 24) * 3600)});
}

std::vector<hestal::HeatReading> HerdModel::readings(int cow) const
{
    std::mt19937 rng(m_config.seed * 7919u + quint32(cow) * 104729u + 3u);
    std::normal_distribution<double> gauss(0, 1);
    std::uniform_real_distribution<double> unit(0, 1);

    // The cow's own character: how lively she is, how warm she runs, her daily swing.
    const double liveliness = 0.8 + unit(rng) * 0.5;
    const double ownTemp = 38.4 + gauss(rng) * 0.15;
    const double swing = 0.15 + unit(rng) * 0.15;
    const double walkSpeed = 0.05 + unit(rng) * 0.05; // m/s while grazing

    QList<HerdHeat> heats;
    for (const HerdHeat &h : m_heats)
        if (h.cow == cow)
            heats.append(h);
    QList<HerdFever> fevers;
    for (const HerdFever &f : m_fevers)
        if (f.cow == cow)
            fevers.append(f);

    std::vector<hestal::HeatReading> out;
    const qint64 end = m_config.start + qint64(m_config.days) * 86400;
    double east = unit(rng) * 200 - 100, north = unit(rng) * 200 - 100, heading = unit(rng) * 360;
    double tempNoise = 0, pitch = 0;
    bool lying = false;
    qint64 gapUntil = 0;
    for (qint64 t = m_config.start; t < end; t += m_config.intervalSeconds) {
        const double hour = std::fmod(double(t + m_config.utcOffsetMinutes * 60) / 3600.0, 24.0);
        // Heat intensity 0–1: rises over two hours, holds, falls over three after standing heat.
        double heat = 0;
        double heatAge = 0;
        for (const HerdHeat &h : heats) {
            const double since = double(t - h.onset) / 3600.0, len = double(h.seconds) / 3600.0;
            if (since >= -2 && since < len + 3) {
                heat = std::max(heat, since < 0     ? (since + 2) / 2
                                      : since < len ? 1.0
                                                    : 1.0 - (since - len) / 3);
                heatAge = since;
            }
        }
        double fever = 0;
        for (const HerdFever &f : fevers) {
            const double since = double(t - f.onset) / 3600.0;
            if (since >= 0 && since < double(f.seconds) / 3600.0)
                fever = std::min(1.0, since / 3.0);
        }

        // Posture: a lying or standing bout lasts a while.
        const double lieChance = lyingChance(hour) * (1 - 0.75 * heat) * (1 + 0.3 * fever);
        if (unit(rng) < 0.2)
            lying = unit(rng) < lieChance;
        const double move = lying ? 0.25 : busyness(hour) * liveliness * (1 + 2.2 * heat) * (1 - 0.4 * fever);

        // Motion.
        hestal::HeatReading r;
        r.time = t;
        r.ax = gauss(rng) * 0.25 * move;
        r.ay = gauss(rng) * 0.25 * move;
        r.az = kGravity + gauss(rng) * 0.2 * move;
        r.gx = gauss(rng) * 0.4 * move;
        r.gy = gauss(rng) * 0.4 * move;
        r.gz = gauss(rng) * 0.5 * move;
        // Pitch follows the neck; a mount received jolts the collar and throws the head up.
        pitch = 0.7 * pitch + gauss(rng) * 4;
        if (heat > 0.5 && !lying && unit(rng) < 0.06 * heat) {
            r.az += (unit(rng) < 0.5 ? 1 : -1) * (3 + unit(rng) * 3);
            pitch += (unit(rng) < 0.5 ? 1 : -1) * (25 + unit(rng) * 15);
        }
        r.anx = std::clamp(pitch, -80.0, 80.0);
        r.any = lying ? (unit(rng) < 0.5 ? -1 : 1) * (40 + gauss(rng) * 8) : gauss(rng) * 8;
        heading = std::remainder(heading + gauss(rng) * (lying ? 3 : 15 + 60 * heat), 360.0);
        r.anz = heading;

        // Temperature: her own level, the daily swing (warmest late afternoon), slow drift,
        // the heat's rise, a fever, and the sensor's noise.
        tempNoise = 0.95 * tempNoise + gauss(rng) * 0.02;
        double temp = ownTemp + swing * std::sin((hour - 10) / 24.0 * 2 * M_PI) + tempNoise;
        temp += heat * (0.35 + 0.25 * std::clamp(heatAge / 6.0, 0.0, 1.0));
        temp += fever * 1.3;
        r.temperature = temp + gauss(rng) * 0.04;

        // Position: grazing walks, lying stands still, a heat walks a lot.
        const double metres = (lying ? 0.0 : walkSpeed * move) * m_config.intervalSeconds;
        const double dir = unit(rng) * 2 * M_PI;
        east = std::clamp(east + metres * std::cos(dir), -400.0, 400.0);
        north = std::clamp(north + metres * std::sin(dir), -400.0, 400.0);
        const double jitterE = gauss(rng) * 4, jitterN = gauss(rng) * 4;
        r.latitude = m_config.farmLat + (north + jitterN) / kMetresPerDegree;
        r.longitude = m_config.farmLon +
                      (east + jitterE) / (kMetresPerDegree * std::cos(m_config.farmLat * M_PI / 180));

        // Faults: GPS jumps of kilometres, temperatures of 0 or 60, lost readings, hours out
        // of range of the reader.
        if (unit(rng) < 0.002)
            r.latitude += 0.02 + unit(rng) * 0.05;
        if (unit(rng) < 0.001)
            r.temperature = unit(rng) < 0.5 ? 0.0 : 60.0;
        if (t < gapUntil || unit(rng) < 0.03)
            continue;
        if (unit(rng) < 0.0015)
            gapUntil = t + qint64((1 + unit(rng) * 3) * 3600);
        out.push_back(r);
    }
    return out;
}

QByteArray HerdModel::truthJsonLines() const
{
    QByteArray out;
    const auto line = [&out](const char *kind, int cow, qint64 onset, qint64 seconds) {
        out += "{\"kind\":\"" + QByteArray(kind) + "\",\"cow\":" + QByteArray::number(cow + 1) +
               ",\"onset\":\"" + isoUtc(onset).toLatin1() +
               "\",\"hours\":" + QByteArray::number(double(seconds) / 3600.0, 'f', 2) + "}\n";
    };
    for (const HerdHeat &h : m_heats)
        line("heat", h.cow, h.onset, h.seconds);
    for (const HerdFever &f : m_fevers)
        line("fever", f.cow, f.onset, f.seconds);
    return out;
}
