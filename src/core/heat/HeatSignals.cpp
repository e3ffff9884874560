/*
 * Reduces a window of collar readings to raw signals in one pass. Each reading adds to running
 * sums for motion, posture, mounts, the temperature regression, walked distance and heading-change
 * counts, and at the end these become averages, a slope and an entropy. The heatsignals helpers
 * check temperatures and GPS fixes and measure great-circle distance. measureWindow expects
 * readings in time order and can take the reading before the window as the first one's
 * predecessor.
 */
#include "core/heat/HeatSignals.h"

#include <array>
#include <cmath>

namespace hestal {

namespace heatsignals {

bool plausibleTemperature(double celsius)
{
    return std::isfinite(celsius) && celsius >= kMinBodyTemp && celsius <= kMaxBodyTemp;
}

bool hasFix(const HeatReading &r)
{
    // A fix needs finite coordinates within ±90 and ±180, and exactly (0, 0) is refused.
    return std::isfinite(r.latitude) && std::isfinite(r.longitude) &&
           !(r.latitude == 0 && r.longitude == 0) && std::abs(r.latitude) <= 90 &&
           std::abs(r.longitude) <= 180;
}

double metresBetween(const HeatReading &a, const HeatReading &b)
{
    constexpr double kEarthRadius = 6371000.0;
    constexpr double kRad = M_PI / 180.0;
    const double dLat = (b.latitude - a.latitude) * kRad;
    const double dLng = (b.longitude - a.longitude) * kRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.latitude * kRad) *
                                                                   std::cos(b.latitude * kRad) *
                                                                   std::sin(dLng / 2) * std::sin(dLng / 2);
    // Haversine distance on a sphere; the min keeps asin's argument at most 1 despite rounding.
    // Example: two fixes 0.001° of latitude apart are about 111 m apart.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

} // namespace heatsignals

using namespace heatsignals;

namespace {

double dynamicAcceleration(const HeatReading &r)
{
    const double m = std::sqrt(r.ax * r.ax + r.ay * r.ay + r.az * r.az);
    // The magnitude minus gravity, so a still collar gives about 0; a non-finite axis counts as no
    // motion.
    return std::isfinite(m) ? m - kGravity : 0.0;
}

double headingChange(double from, double to)
{
    // remainder brings the difference into [-180, 180], so a turn from 350° to 10° counts as 20°,
    // not 340°.
    const double d = std::remainder(to - from, 360.0);
    return std::isfinite(d) ? std::abs(d) : 0.0;
}

} // namespace

HeatSignals measureWindow(std::span<const HeatReading> readings, const HeatReading *previous)
{
    HeatSignals s;
    s.readings = int(readings.size());
    if (readings.empty())
        return s;

    double squares = 0;
    int standing = 0;
    // Temperature slope by least squares over hours since the first reading.
    const qint64 t0 = readings.front().time;
    double sumT = 0, sumH = 0, sumHH = 0, sumHT = 0;
    // Heading changes in eight bins of 22.5°.
    std::array<int, 8> bins{};
    int changes = 0;
    const HeatReading *prev = previous;
    // A previous reading with a fix is the starting point for the first step of distance.
    const HeatReading *lastFix = previous && hasFix(*previous) ? previous : nullptr;
    const HeatReading *jumped = nullptr;
    for (const HeatReading &r : readings) {
        const double dyn = dynamicAcceleration(r);
        squares += dyn * dyn;
        if (std::abs(r.any) < kLyingRoll)
            ++standing;
        if (prev && std::abs(dyn) >= kMountJolt && std::abs(r.anx - prev->anx) >= kMountPitch)
            ++s.mounts;
        if (plausibleTemperature(r.temperature)) {
            const double h = double(r.time - t0) / 3600.0;
            ++s.temperatureCount;
            sumT += r.temperature;
            sumH += h;
            sumHH += h * h;
            sumHT += h * r.temperature;
        }
        if (hasFix(r)) {
            // A fix too far to have walked to is a jump and is left out; two fixes that agree
            // with each other after it mean the cow was really moved.
            if (!lastFix) {
                lastFix = &r;
            } else if (r.time > lastFix->time) {
                const double metres = metresBetween(*lastFix, r);
                if (metres / double(r.time - lastFix->time) <= kMaxWalkSpeed) {
                    s.distance += metres;
                    lastFix = &r;
                    jumped = nullptr;
                } else if (jumped && r.time > jumped->time &&
                           metresBetween(*jumped, r) / double(r.time - jumped->time) <= kMaxWalkSpeed) {
                    lastFix = &r;
                    jumped = nullptr;
                } else {
                    jumped = &r;
                }
            }
        }
        if (prev) {
            const double turn = headingChange(prev->anz, r.anz);
            // A turn of exactly 180° would give bin 8, so it is capped into the last bin.
            ++bins[std::min(7, int(turn / 22.5))];
            ++changes;
        }
        prev = &r;
    }
    s.activity = std::sqrt(squares / double(readings.size()));
    s.standing = double(standing) / double(readings.size());
    if (s.temperatureCount > 0) {
        const double n = s.temperatureCount;
        s.temperature = sumT / n;
        const double spread = sumHH - sumH * sumH / n;
        // Least-squares slope (Σht − ΣhΣt/n) / (Σhh − (Σh)²/n). It stays 0 with fewer than three
        // temperatures or when they were all taken at the same hour.
        if (s.temperatureCount >= 3 && spread > 1e-9)
            s.temperatureSlope = (sumHT - sumH * sumT / n) / spread;
    }
    if (changes > 0) {
        double h = 0;
        for (int b : bins)
            if (b > 0) {
                const double p = double(b) / changes;
                h -= p * std::log(p);
            }
        // Shannon entropy divided by ln 8: turns all in one bin give 0, and turns spread evenly
        // over the eight bins give 1.
        s.entropy = h / std::log(8.0);
    }
    return s;
}

} // namespace hestal
