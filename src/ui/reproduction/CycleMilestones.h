#pragma once
// The dated milestones of one reproduction cycle: its calving, each insemination, the diagnosis,
// dry-off and expected calving that follow a successful insemination, and the planned next
// insemination while none has succeeded. The expected calving is the insemination's stored
// expected_calving_date, so every view of a pregnancy shows the same day.
#include "core/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace hestal::ui {

struct Milestone {
    QString label;
    QDate date;
    QString detail;
    QString color; // "#rrggbb"
    bool completed = false;
    bool next = false; // the first milestone not completed yet
};

// Days after a successful insemination.
inline constexpr int kDiagnosisDays = 35;
inline constexpr int kDryOffDays = 220;

// Milestones sorted by date (equal dates keep the order built), completed ones dated no later
// than `today` (the local calendar date, as the cycle rules count days).
[[nodiscard]] QList<Milestone> cycleMilestones(const Row &cycle, const QDate &today);

// A record date "YYYY-MM-DD" (or the date part of a longer ISO text); invalid when absent.
[[nodiscard]] QDate recordDate(const QJsonValue &value);

// The expected calving of an insemination, as every view shows it (the core's rule: the stored
// expected_calving_date, else the date plus 280 days); invalid without either.
[[nodiscard]] QDate expectedCalving(const QJsonObject &insemination);

} // namespace hestal::ui
