/*
 * Simulates one cattle collar. Each nextReading call first advances the collar's state with step,
 * then turns the position in metres around the farm into degrees and formats one reading as JSON,
 * key-value text or CSV. All random draws come from one Mersenne Twister seeded from the seed and
 * the collar number.
 */
#include "CollarModel.h"

#include <QStringList>
#include <cmath>

namespace {

// Metres per degree of latitude; a degree of longitude is shortened by cos(latitude) in
// nextReading.
constexpr double kMetresPerDegree = 111320.0;
constexpr double kPaddockRadius = 250.0; // metres; the farm boundary is drawn a little wider

QByteArray num(double v, int decimals)
{
    return QByteArray::number(v, 'f', decimals);
}

} // namespace

// Multiplying the seed by 7919 and adding the number gives each collar of a run its own random
// stream.
CollarModel::CollarModel(int number, double farmLat, double farmLon, quint32 seed)
    : m_rng(seed * 7919u + quint32(number)), m_farmLat(farmLat), m_farmLon(farmLon)
{
    // The collar starts within 120 m of the centre on each axis, inside the 250 m paddock.
    m_east = uniform(-120, 120);
    m_north = uniform(-120, 120);
    m_charge = uniform(55, 95);
    m_temperature = 38.5 + gauss(0.1);
    m_heading = uniform(-180, 180);
}

void CollarModel::step(const QDateTime &now)
{
    m_year = now.date().year();
    // Position: a slow random walk held inside the paddock, except during a wander.
    if (m_wanderLeft == 0 && uniform(0, 1) < 0.03) {
        // A wander lasts 4 to 9 steps.
        m_wanderLeft = 4 + int(uniform(0, 6));
        // atan2(north, east) points away from the centre, so a wander heads outward; 4 steps of 70
        // m cover 280 m, past the 250 m radius.
        m_wanderHeading = std::atan2(m_north, m_east) + gauss(0.3);
    }
    if (m_wanderLeft > 0) {
        --m_wanderLeft;
        m_east += 70 * std::cos(m_wanderHeading);
        m_north += 70 * std::sin(m_wanderHeading);
    } else {
        m_east += gauss(6);
        m_north += gauss(6);
        const double r = std::hypot(m_east, m_north);
        // Beyond 250 m the cow is pulled 20% toward the centre on each step, e.g. from 300 m to
        // 240 m.
        if (r > kPaddockRadius) { // walk back towards the herd
            m_east *= 0.8;
            m_north *= 0.8;
        }
    }

    // Temperature: mean-reverting noise around 38.5, +0.7…1.1 °C during a heat.
    if (m_heatLeft == 0 && uniform(0, 1) < 0.02)
        m_heatLeft = 6 + int(uniform(0, 8));
    // The heat target is drawn again on each step; a heat starts with a 2% chance and lasts 6 to
    // 13 steps.
    const double target = m_heatLeft > 0 ? 38.5 + uniform(0.7, 1.1) : 38.5;
    if (m_heatLeft > 0)
        --m_heatLeft;
    // Temperature closes 30% of the gap on each step: at 38.5 with a target of 39.4 it rises by
    // about 0.27 plus noise.
    m_temperature += 0.3 * (target - m_temperature) + gauss(0.06);

    // Solar panel by local hour; battery drains slowly and charges in daylight.
    const double hour = now.toLocalTime().time().msecsSinceStartOfDay() / 3600000.0;
    // Daylight is the positive half of a sine from 06:00 to 18:00 local time: 1 at noon and 0 at
    // night.
    const double daylight = std::max(0.0, std::sin((hour - 6.0) / 12.0 * M_PI));
    m_pv = std::clamp(daylight * uniform(14, 18), 0.0, 18.0);
    // In full sun the battery gains 0.12 and loses 0.05, a net 0.07 per step; at night it only
    // loses 0.05, and the charge is clamped to 0–100.
    m_charge = std::clamp(m_charge - 0.05 + m_pv / 18.0 * 0.12, 0.0, 100.0);

    // Motion: a cow in heat moves three times as much.
    const double activity = m_heatLeft > 0 ? 3.0 : 1.0;
    m_ax = gauss(0.3 * activity);
    m_ay = gauss(0.3 * activity);
    m_az = 9.81 + gauss(0.2 * activity);
    m_gx = gauss(0.4 * activity);
    m_gy = gauss(0.4 * activity);
    m_gz = gauss(0.6 * activity);
    // remainder keeps the heading within -180…180.
    m_heading = std::remainder(m_heading + gauss(8 * activity), 360.0);
    // Tilt values keep 70% of their last value, add noise and stay within ±60.
    m_anx = std::clamp(m_anx * 0.7 + gauss(3), -60.0, 60.0);
    m_any = std::clamp(m_any * 0.7 + gauss(3), -60.0, 60.0);
}

QByteArray CollarModel::nextReading(Format format, const QDateTime &now)
{
    step(now);
    const double lat = m_farmLat + m_north / kMetresPerDegree;
    // Example: 100 m north adds 100 / 111320 ≈ 0.000898° of latitude; east metres are divided by
    // the shorter degree of longitude at the farm's latitude.
    const double lon = m_farmLon + m_east / (kMetresPerDegree * std::cos(m_farmLat * M_PI / 180.0));
    switch (format) {
    case Format::Json:
        // The anz field carries the heading.
        return "{\"lat\":" + num(lat, 6) + ",\"lng\":" + num(lon, 6) +
               ",\"year\":" + QByteArray::number(m_year) + ",\"ax\":" + num(m_ax, 3) +
               ",\"ay\":" + num(m_ay, 3) + ",\"az\":" + num(m_az, 3) + ",\"gx\":" + num(m_gx, 3) +
               ",\"gy\":" + num(m_gy, 3) + ",\"gz\":" + num(m_gz, 3) + ",\"anx\":" + num(m_anx, 2) +
               ",\"any\":" + num(m_any, 2) + ",\"anz\":" + num(m_heading, 2) +
               ",\"temp\":" + num(m_temperature, 2) + ",\"battery\":" + num(m_charge, 1) +
               ",\"pv\":" + num(m_pv, 2) + "}";
    case Format::KeyValue:
        return "LAT:" + num(lat, 6) + " LNG=" + num(lon, 6) + " YEAR:" + QByteArray::number(m_year) +
               " AX:" + num(m_ax, 3) + " AY:" + num(m_ay, 3) + " AZ:" + num(m_az, 3) + " GX:" + num(m_gx, 3) +
               " GY:" + num(m_gy, 3) + " GZ:" + num(m_gz, 3) + " ANX:" + num(m_anx, 2) +
               " ANY:" + num(m_any, 2) + " ANZ:" + num(m_heading, 2) + " TEMP:" + num(m_temperature, 2) +
               " CHG:" + num(m_charge, 1) + " PV:" + num(m_pv, 2);
    case Format::Csv:
        break;
    }
    // Csv reaches this point after the switch; its columns start with longitude, then latitude,
    // unlike the other two formats.
    return num(lon, 6) + ',' + num(lat, 6) + ',' + QByteArray::number(m_year) + ',' + num(m_ax, 3) + ',' +
           num(m_ay, 3) + ',' + num(m_az, 3) + ',' + num(m_gx, 3) + ',' + num(m_gy, 3) + ',' + num(m_gz, 3) +
           ',' + num(m_anx, 2) + ',' + num(m_any, 2) + ',' + num(m_heading, 2) + ',' + num(m_temperature, 2) +
           ',' + num(m_charge, 1) + ',' + num(m_pv, 2);
}
