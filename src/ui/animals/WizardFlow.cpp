/*
 * Answers the step questions from its three fields alone, so callers can recompute after any field
 * changes; next and back mirror each other, and step 4 ends every path.
 */
#include "ui/animals/WizardFlow.h"

namespace hestal::ui {

// A male gets 2 steps, a calf or a virgin female 3 because step 3 is skipped, and any other female
// all 4.
int WizardFlow::total() const
{
    if (male)
        return 2;
    if (calf() || situation == QLatin1String("virgin"))
        return 3;
    return 4;
}

int WizardFlow::next(int step) const
{
    switch (step) {
    case 1:
        return skipsSituation() ? 4 : 2;
    case 2:
        return situation == QLatin1String("virgin") ? 4 : 3;
    default:
        return 4;
    }
}

int WizardFlow::back(int step) const
{
    switch (step) {
    case 4:
        if (skipsSituation())
            return 1;
        return situation == QLatin1String("virgin") ? 2 : 3;
    case 3:
        return 2;
    default:
        return 1;
    }
}

const char *WizardFlow::messageKey(int step) const
{
    switch (step) {
    case 1:
        return "wiz_msg_step1";
    case 2:
        // Ages 6 to 13 months get the young message: 13 is young and 14 adult, the same boundary
        // as the heifer class in ageClassKey.
        return ageMonths >= 6 && ageMonths <= 13 ? "wiz_msg_step2_young" : "wiz_msg_step2_adult";
    case 3:
        if (situation == QLatin1String("lactating"))
            return "wiz_msg_step3_lactating";
        return situation == QLatin1String("pregnant") ? "wiz_msg_step3_pregnant" : "wiz_msg_step3_dry";
    default:
        return "wiz_msg_step4";
    }
}

const char *WizardFlow::ageClassKey() const
{
    if (ageMonths < 6)
        return "wiz_age_calf";
    return ageMonths < 14 ? "wiz_age_heifer" : "wiz_age_adult";
}

} // namespace hestal::ui
