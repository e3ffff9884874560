#pragma once
// The colours the command line prints, by what the core says a thing is. The window has its own
// palette (ui/shell/SemanticPalette) with a dark counterpart of each; here only the house
// colours are written, so scripts see the same values as before.
#include "core/reproduction/CalendarEngine.h"

#include <QString>

namespace hestal::cli {

// The `color` of a calendar event, "#rrggbb".
QString calendarEventColor(CalendarEventKind kind);

} // namespace hestal::cli
