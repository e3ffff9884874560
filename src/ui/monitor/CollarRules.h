#pragma once
// What a collar card's colours and figures mean: the temperature and battery thresholds, the bar
// scales, the trend magnitudes and the developer view of a reading.
#include "core/collar/SensorFrame.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace hestal::ui::monitor {

enum class Level { Good, Warning, Alarm };

// Above 39.5 °C alarm, above 38.5 warning, else good (39.5 itself warns, 38.5 is good).
[[nodiscard]] Level temperatureLevel(double celsius);
// Below 15 % alarm, below 30 warning, else good.
[[nodiscard]] Level batteryLevel(double percent);
// Green #10b981, amber #f59e0b, red #ef4444.
[[nodiscard]] QColor levelColor(Level level);

inline constexpr double kBatteryMax = 100;
inline constexpr double kSolarMax = 18;
inline constexpr double kAccelScale = 20;
inline constexpr double kGyroScale = 10;
inline constexpr double kAngleScale = 180;

// √(x² + y² + z²) of one group of the readings, oldest first.
enum class Axes { Accel, Gyro, Angles };
[[nodiscard]] QList<double> magnitudes(const QList<SensorFrame> &history, Axes axes);

// The reading as indented JSON without braces and double quotes; "RAW PAYLOAD: NULL" without one.
[[nodiscard]] QString payloadText(const std::optional<SensorFrame> &frame);

} // namespace hestal::ui::monitor
