#pragma once
#include <QStringView>
#include <optional>

namespace hestal {

// Collar number syntax: optional sign, digits with an optional fraction and exponent
// ("5", "-.5", "5.", "1e-3"), or the words inf, infinity and nan in any letter case.
// Out-of-range values become infinity or zero. Anything else (blanks, hex, "1,5") is refused.
std::optional<double> parseCollarFloat(QStringView text);

// A signed 32-bit decimal: optional sign, digits only, no overflow.
std::optional<qint32> parseCollarInt32(QStringView text);

} // namespace hestal
