#pragma once
// The steps of the creation wizard: which step follows which, how many segments the progress bar
// has, and the assistant's message for a step. 1 identity, 2 reproductive situation, 3 dates of
// the situation, 4 parents and summary.
#include <QString>

namespace hestal::ui {

struct WizardFlow {
    bool male = false;
    int ageMonths = 0; // whole months; 0 without birth date
    QString situation = QStringLiteral("virgin");

    // Below 6 months (also without a birth date) an animal is a calf: no situation is asked.
    [[nodiscard]] bool calf() const { return ageMonths < 6; }
    // A male or a calf never sees steps 2 and 3.
    [[nodiscard]] bool skipsSituation() const { return male || calf(); }
    [[nodiscard]] int total() const;
    // The number the counter shows on `step`.
    [[nodiscard]] int current(int step) const { return step < 4 ? step : total(); }
    [[nodiscard]] int next(int step) const;
    [[nodiscard]] int back(int step) const;
    // Dictionary key of the assistant's message.
    [[nodiscard]] const char *messageKey(int step) const;
    // Dictionary key of the age class ("wiz_age_calf", "wiz_age_heifer", "wiz_age_adult").
    [[nodiscard]] const char *ageClassKey() const;
};

} // namespace hestal::ui
