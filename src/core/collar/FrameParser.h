#pragma once
#include "core/collar/SensorFrame.h"
#include "core/util/Clock.h"

#include <QString>
#include <variant>

namespace hestal {

// Turns one complete collar answer into a reading. Tries a JSON object, then KEY:value /
// KEY=value pairs, then a line of 15 comma-separated values; the first that fits wins. A shape
// fits only when it carries at least one of the collar's values (position, motion, temperature,
// charge, panel); a year alone is not one. Values it does not carry are 0.
// On failure returns "Could not parse sensor response from {com_port}. Raw data: {raw}".
// Pure apart from reading `clock` for the reception time.
std::variant<SensorFrame, QString> parseSensorResponse(const QString &raw, const QString &comPort,
                                                       const QString &animalNumber,
                                                       const Clock &clock = SystemClock::instance());

} // namespace hestal
