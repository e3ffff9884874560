/*
 * Maps a stored status to one of the three shown states and previews calving from a service date.
 * saveDiagnosis reads the row again and checks that it still awaits a result before it writes.
 */
#include "ui/reproduction/InseminationRules.h"

#include "core/db/RecordStore.h"
#include "core/reproduction/CalendarEngine.h"
#include "core/reproduction/CycleRules.h"

#include <QJsonValue>

namespace hestal::ui {

InseminationState inseminationState(const QJsonValue &status)
{
    const QString s = status.toString().trimmed();
    // Success is tested first, so any status the calendar rules count as successful wins over the
    // failure spellings below.
    if (calendar::isSuccessfulStatus(status))
        return InseminationState::Success;
    // The local failure status matches case-insensitively after trimming, but the server spelling
    // matches only in exact upper case.
    if (s.toLower() == QString::fromUtf8(kFailedStatus) || s == QLatin1String("FAILURE"))
        return InseminationState::Failed;
    return InseminationState::Pending;
}

bool awaitsDiagnosis(const QJsonValue &status)
{
    return calendar::isPendingStatus(status);
}

QDate previewCalving(const QDate &service)
{
    return service.isValid() ? service.addDays(cycles::kGestationDays) : QDate();
}

DiagnosisRefusal saveDiagnosis(RecordStore &store, const QString &inseminationId, const QString &status,
                               const QString &notes)
{
    // The row is read from the store here, so the pending check sees the stored state and not what
    // a form showed earlier.
    const auto row = store.inseminations.get(inseminationId);
    if (!row)
        return DiagnosisRefusal::NotFound;
    if (!awaitsDiagnosis(row->value(QLatin1String("status"))))
        return DiagnosisRefusal::NotPending;
    // Notes that are blank or only whitespace are stored as no note (std::nullopt), never as an
    // empty string.
    const QString note = notes.trimmed();
    store.inseminations.updateResult(inseminationId, status,
                                     note.isEmpty() ? std::nullopt : std::optional<QString>(note));
    return DiagnosisRefusal::None;
}

} // namespace hestal::ui
