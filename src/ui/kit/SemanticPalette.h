#pragma once
// The colours of what the core tells apart (cycle phases, lactation, heat classes, calendar
// kinds): the core says what a state is, this palette says how it looks. The light theme shows
// the house colours as they are; the dark theme a lighter counterpart of each, readable as text
// on a dark card (contrast 4.5:1 or more). Self-contained: it needs nothing of the theme code.
#include "core/heat/HeatScoreModel.h"
#include "core/reproduction/CalendarEngine.h"
#include "core/reproduction/CycleRules.h"

#include <QColor>
#include <QString>

namespace hestal::ui {

class SemanticPalette {
public:
    enum class Shade { Light, Dark };

    explicit SemanticPalette(Shade shade) : m_shade(shade) {}
    // "light" gives the light palette, any other name the dark one (the app's default theme).
    static SemanticPalette forTheme(const QString &themeName);

    [[nodiscard]] Shade shade() const { return m_shade; }

    [[nodiscard]] QColor cyclePhase(cycles::CyclePhase phase) const;
    [[nodiscard]] QColor daysInMilk(cycles::DimBand band) const;
    [[nodiscard]] QColor lactationStage(cycles::LactationStage stage) const;
    [[nodiscard]] QColor heatScore(HeatScoreClass scoreClass) const;
    [[nodiscard]] QColor heatConfidence(HeatConfidence confidence) const;
    [[nodiscard]] QColor calendarEvent(CalendarEventKind kind) const;

private:
    struct Pair {
        const char *light;
        const char *dark;
    };
    [[nodiscard]] QColor pick(Pair pair) const;

    Shade m_shade;
};

} // namespace hestal::ui
