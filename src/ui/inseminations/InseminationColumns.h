#pragma once
// The columns of the inseminations list: number (the oldest shown is #1), animal and tag,
// method, date with its age, bull, technician, expected calving (never for a failed one), status,
// the "✓ Résultat" action of a pending insemination, and the bin. Texts follow the language.
#include "ui/kit/RecordTableModel.h"

namespace hestal {
class Clock;
}

namespace hestal::ui {

class Tr;

enum InseminationColumn {
    NumberColumn,
    AnimalColumn,
    MethodColumn,
    DateColumn,
    BullColumn,
    TechnicianColumn,
    CalvingColumn,
    StatusColumn,
    ResultColumn,
    DeleteColumn,
};

// The number a row carries (set by the screen's read): count of shown rows − position.
inline constexpr const char *kNumberField = "_number";

[[nodiscard]] QList<TableColumn> inseminationColumns(const Tr &tr, const Clock &clock);

// "Aujourd'hui" (under a day, future dates included), "Hier", else "il y a {n} j".
[[nodiscard]] QString inseminationAge(const Tr &tr, const QDate &date, const Clock &clock);

} // namespace hestal::ui
