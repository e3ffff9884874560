/*
 * Maps core states to colours. Each state has a light string and a dark string, and pick parses
 * the one that matches the palette's shade. forTheme picks the shade from a theme name, and every
 * method switches on a core enum to choose a pair. The result needs nothing from Theme: a palette
 * built for one shade gives the same colours whatever theme is applied later.
 */
#include "ui/kit/SemanticPalette.h"

namespace hestal::ui {

namespace {

// The dark counterparts are the lighter shades of the same hues; two states that differ in
// light keep differing in dark.
constexpr const char *kGreen = "#16a34a", *kGreenDark = "#4ade80";
constexpr const char *kRed = "#ef4444", *kRedDark = "#f87171";
constexpr const char *kAmber = "#f59e0b", *kAmberDark = "#fbbf24";
constexpr const char *kEmerald = "#10b981", *kEmeraldDark = "#34d399";
constexpr const char *kBlue = "#3b82f6", *kBlueDark = "#60a5fa";
constexpr const char *kGrey = "#6b7280", *kGreyDark = "#9ca3af";

} // namespace

// Only the exact name "light" gives the light shade. "Light", an empty name or any other text
// gives dark.
SemanticPalette SemanticPalette::forTheme(const QString &themeName)
{
    return SemanticPalette(themeName == QLatin1String("light") ? Shade::Light : Shade::Dark);
}

QColor SemanticPalette::pick(Pair pair) const
{
    // The hex string is parsed on every call, and nothing is cached between calls.
    return QColor::fromString(QLatin1String(m_shade == Shade::Light ? pair.light : pair.dark));
}

QColor SemanticPalette::cyclePhase(cycles::CyclePhase phase) const
{
    using cycles::CyclePhase;
    // Each switch leaves its last enumerator to a `break` and returns after the switch. That
    // return also covers any value not listed. The light strings here repeat the activeCycleBar
    // phase rules in Theme's stylesheet, which use them in both themes, so changing a colour in
    // one place alone makes the two disagree.
    switch (phase) {
    case CyclePhase::ImminentCalving:
        return pick({kGreen, kGreenDark});
    case CyclePhase::DryOff:
        return pick({"#0891b2", "#22d3ee"});
    case CyclePhase::PregnancyConfirmed:
        return pick({"#7c3aed", "#a78bfa"});
    case CyclePhase::PregnancyCheck:
        return pick({"#9333ea", "#c084fc"});
    case CyclePhase::ReadyForInsemination:
        return pick({"#ea580c", "#fb923c"});
    case CyclePhase::PostPartum:
        return pick({"#ca8a04", "#facc15"});
    case CyclePhase::Breeding:
        break;
    }
    // Breeding, and any phase not listed above, gets this pair.
    return pick({"#2563eb", kBlueDark});
}

QColor SemanticPalette::daysInMilk(cycles::DimBand band) const
{
    switch (band) {
    case cycles::DimBand::Overdue:
        // The light strings for Overdue and Long differ from kRed and kAmber, while their dark
        // counterparts are shared with the heat classes.
        return pick({"#dc2626", kRedDark});
    case cycles::DimBand::Long:
        return pick({"#d97706", kAmberDark});
    case cycles::DimBand::Normal:
        break;
    }
    return pick({kGreen, kGreenDark});
}

QColor SemanticPalette::lactationStage(cycles::LactationStage stage) const
{
    switch (stage) {
    case cycles::LactationStage::Early:
        return pick({kEmerald, kEmeraldDark});
    case cycles::LactationStage::Mid:
        return pick({kBlue, kBlueDark});
    case cycles::LactationStage::Late:
        return pick({kAmber, kAmberDark});
    case cycles::LactationStage::Unknown:
        break;
    }
    // An unknown stage gets the neutral pair, which is not kGrey. In light, its string equals
    // kGreyDark.
    return pick({"#9ca3af", "#d1d5db"});
}

QColor SemanticPalette::heatScore(HeatScoreClass scoreClass) const
{
    switch (scoreClass) {
    case HeatScoreClass::High:
        // The heat score and the heat confidence share their High and Moderate/Medium pairs. Only
        // the lowest class differs: emerald for a low score, grey for low confidence.
        return pick({kRed, kRedDark});
    case HeatScoreClass::Moderate:
        return pick({kAmber, kAmberDark});
    case HeatScoreClass::Low:
        break;
    }
    return pick({kEmerald, kEmeraldDark});
}

QColor SemanticPalette::heatConfidence(HeatConfidence confidence) const
{
    switch (confidence) {
    case HeatConfidence::High:
        return pick({kRed, kRedDark});
    case HeatConfidence::Medium:
        return pick({kAmber, kAmberDark});
    case HeatConfidence::Low:
        break;
    }
    return pick({kGrey, kGreyDark});
}

QColor SemanticPalette::calendarEvent(CalendarEventKind kind) const
{
    switch (kind) {
    case CalendarEventKind::Insemination:
        return pick({kBlue, kBlueDark});
    case CalendarEventKind::PredictedDryOff:
        return pick({kGrey, kGreyDark});
    case CalendarEventKind::PredictedCalving:
        // A predicted calving and a recorded one share a dark counterpart with kGreenDark's hue
        // family, but their light strings and dark strings all differ, so the two kinds stay apart
        // in both shades.
        return pick({"#22c55e", kGreenDark});
    case CalendarEventKind::PredictedHeat:
    // Both predicted-heat kinds get the same colour.
    case CalendarEventKind::PredictedHeatAfterCalving:
        return pick({"#ec4899", "#f472b6"});
    case CalendarEventKind::PredictedPregnancyCheck:
        return pick({"#f97316", "#fb923c"});
    case CalendarEventKind::RecordedCalving:
        return pick({"#166534", "#86efac"});
    case CalendarEventKind::Alert:
        break;
    }
    // Alert, and any kind not listed above, gets the red pair.
    return pick({kRed, kRedDark});
}

} // namespace hestal::ui
