#pragma once
// How the milk screen classes and shows a yield: the session class of a stored session, its label
// key and badge tone, the colour of a lactation stage, and a typed quantity read as litres.
#include "core/reproduction/CycleRules.h"
#include "ui/kit/Tone.h"

#include <QColor>
#include <QString>
#include <optional>

namespace hestal::ui::milk {

// "morning" (MORNING, matin), "evening" (EVENING, soir), else "total" (none included).
QString sessionClass(const QString &stored);
// session_morning, session_evening, session_total.
const char *sessionKey(const QString &sessionClass);
Tone sessionTone(const QString &sessionClass);

// The card colour of a stage (grey when unknown).
QColor stageColour(cycles::LactationStage stage);
// milk_stage_early, _mid, _late; null for unknown.
const char *stageKey(cycles::LactationStage stage);

// A quantity as typed: a point or a comma (also the Arabic decimal separator) before the
// decimals, Latin or Arabic-Indic digits, spaces around. Nothing when it does not read as a number.
std::optional<double> parseQuantity(const QString &typed);

// A yield above this many litres is asked about before it is saved: no cow gives that much in one
// milking, and "185" typed for "18.5" is the commonest slip.
inline constexpr double kLargeYieldLitres = 100.0;

} // namespace hestal::ui::milk
