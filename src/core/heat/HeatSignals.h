#pragma once
// What a window of collar readings says about a cow, before any comparison with her own habits:
// how much she moves, how often something mounts her, how much she stands, her temperature and
// its slope, how far she walks and how unsettled her movements are.
#include "core/heat/HeatReading.h"

#include <span>

namespace hestal {

struct HeatSignals {
    int readings = 0;            // readings in the window
    double activity = 0;         // RMS of the dynamic acceleration, m/s²
    int mounts = 0;              // vertical bursts with a sudden change of pitch
    double standing = 0;         // share of readings taken standing, 0–1
    int temperatureCount = 0;    // readings with a plausible body temperature
    double temperature = 0;      // their mean, °C
    double temperatureSlope = 0; // least-squares slope, °C per hour
    double distance = 0;         // metres walked, GPS jumps left out
    double entropy = 0;          // heading-change entropy, 0 (steady) to 1 (every direction alike)
};

namespace heatsignals {
constexpr double kGravity = 9.81;
// A body temperature outside this range is a sensor fault or a collar off the cow.
constexpr double kMinBodyTemp = 35.0;
constexpr double kMaxBodyTemp = 42.5;
// Above this speed between two fixes the second fix is a GPS jump, not a walk.
constexpr double kMaxWalkSpeed = 2.5; // m/s
// A collar tilted more than this sideways is on a lying cow.
constexpr double kLyingRoll = 30.0; // degrees
// A mount received: a vertical jolt this strong with the neck's pitch changing this much.
constexpr double kMountJolt = 2.5;   // m/s²
constexpr double kMountPitch = 20.0; // degrees

[[nodiscard]] bool plausibleTemperature(double celsius);
[[nodiscard]] bool hasFix(const HeatReading &r);
[[nodiscard]] double metresBetween(const HeatReading &a, const HeatReading &b);
} // namespace heatsignals

// The signals of readings in time order. `previous`, when given, is the reading just before the
// window: it lets the first reading count a step or a change of pitch.
[[nodiscard]] HeatSignals measureWindow(std::span<const HeatReading> readings,
                                        const HeatReading *previous = nullptr);

} // namespace hestal
