#pragma once
// The columns of the cycles list: mother, status, calving, days in milk, calving type, calves,
// inseminations with alerts, and the delete button. Texts depend on the clock's instant.
#include "ui/kit/RecordTableModel.h"

namespace hestal {
class Clock;
}

namespace hestal::ui {

enum CycleColumn { Mother, Status, Calving, Dim, CalvingType, Calves, Marks, Delete, CycleColumnCount };

[[nodiscard]] QList<TableColumn> cycleColumns(const Clock &clock);

} // namespace hestal::ui
