/*
 * Formats instants as UTC ISO text with milliseconds and holds the single shared system clock.
 */
#include "core/util/Clock.h"

namespace hestal {

QString Clock::toIsoMs(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

const SystemClock &SystemClock::instance()
{
    static const SystemClock clock;
    return clock;
}

} // namespace hestal
