#pragma once
// The health event types and workflow statuses as the health screen shows them: label key,
// emoji, badge tone and bar colour.
#include "ui/kit/Tone.h"

#include <QColor>
#include <QList>
#include <QString>

namespace hestal::ui {

struct HealthType {
    const char *value; // stored type
    const char *emoji;
    Tone tone;     // badge
    QColor colour; // share bar
};

// VACCINATION, TREATMENT, DIAGNOSIS, DEWORMING, OTHER, in that order.
const QList<HealthType> &healthTypes();
// The type an event is shown as: its own when known, else OTHER.
const HealthType &healthTypeOf(const QString &stored);
// "sante_" + the type in lower case.
QString healthTypeKey(const QString &stored);

// The badge tone of a workflow status ("" counts as draft); unknown ones are muted.
Tone healthStatusTone(const QString &status);
// "sante_status_" + the status ("draft" when empty).
QString healthStatusKey(const QString &status);

} // namespace hestal::ui
