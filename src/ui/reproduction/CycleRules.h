#pragma once
// What the reproduction views derive from a cycle view record at a given instant: whether it is
// active, its days in milk, the days until its planned insemination and whether that is due,
// whether the animal is pregnant, and the labels of the stored calving types. Record dates are
// read as midnight UTC.
#include "core/db/Database.h"

#include <QColor>
#include <QDateTime>
#include <optional>

namespace hestal::ui {

// Statuses of an active cycle: the one this program stores and the one onboarding stores.
inline constexpr const char *kActiveStatus = "ACTIVE";
inline constexpr const char *kOnboardingActiveStatus = "actif";

[[nodiscard]] bool isActiveCycle(const Row &cycle);
// floor((now − lactation start, else calving date) / one day); none without either date.
[[nodiscard]] std::optional<int> daysInMilk(const Row &cycle, const QDateTime &now);
// ceil((planned insemination − now) / one day); none without a planned date.
[[nodiscard]] std::optional<int> daysUntilPlannedIa(const Row &cycle, const QDateTime &now);
// The planned insemination falls from today up to seven days ahead.
[[nodiscard]] bool plannedIaDue(const Row &cycle, const QDateTime &now);
// Red beyond 305 days, amber beyond 200, else green.
[[nodiscard]] QColor daysInMilkColor(int days);
// The cycle's inseminations hold a successful one.
[[nodiscard]] bool hasSuccessfulInsemination(const Row &cycle);
// "Normal", "Assisté", "Césarienne"; empty for an unknown or missing type.
[[nodiscard]] QString shortCalvingType(const QString &stored);
// "Eutocique (Normal)", "Dystocie (Assisté)", "Césarienne".
[[nodiscard]] QString calvingTypeLabel(const QString &stored);

} // namespace hestal::ui
