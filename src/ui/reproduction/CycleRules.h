#pragma once
// What the reproduction views show of a cycle view record, on top of the core's cycle rules
// (core/reproduction/CycleRules.h decides activity, days in milk, due inseminations and expected
// calvings, so every screen and the calendar agree): the colours and labels of the window.
#include "core/db/Database.h"
#include "core/reproduction/CycleRules.h"

#include <QColor>

namespace hestal::ui {

// Statuses of an active cycle: the one this program stores and the one onboarding stores.
inline constexpr const char *kActiveStatus = "ACTIVE";
inline constexpr const char *kOnboardingActiveStatus = "actif";

// The colour of a days-in-milk count on the current theme: red beyond 305 days, amber beyond
// 200, else green.
[[nodiscard]] QColor daysInMilkColor(qint64 days);
// The cycle's inseminations hold a successful one.
[[nodiscard]] bool hasSuccessfulInsemination(const Row &cycle);
// "Normal", "Assisté", "Césarienne"; empty for an unknown or missing type.
[[nodiscard]] QString shortCalvingType(const QString &stored);
// "Eutocique (Normal)", "Dystocie (Assisté)", "Césarienne".
[[nodiscard]] QString calvingTypeLabel(const QString &stored);

} // namespace hestal::ui
