#pragma once
// What the insemination views share: the three statuses as they are shown, the expected calving
// the forms preview, and the two writes (a new insemination, a diagnosis) with the refusals the
// forms show.
#include "core/db/Database.h"

#include <QDate>
#include <QString>

namespace hestal {
class RecordStore;
}

namespace hestal::ui {

inline constexpr const char *kPendingStatus = "en_attente";
inline constexpr const char *kSuccessStatus = "réussie";
inline constexpr const char *kFailedStatus = "échouée";

// How a stored status is shown: "réussie" (or the server's SUCCESS) as a success, "échouée" (or
// FAILURE) as a failure, anything else, none included, as pending.
enum class InseminationState { Pending, Success, Failed };
[[nodiscard]] InseminationState inseminationState(const QJsonValue &status);
// The stored status still waits for its diagnosis (none, "en_attente" or PENDING): only then is
// a result entered.
[[nodiscard]] bool awaitsDiagnosis(const QJsonValue &status);

// The calving the forms preview before saving: the service date + 280 calendar days.
[[nodiscard]] QDate previewCalving(const QDate &service);

// Why a diagnosis was not saved.
enum class DiagnosisRefusal { None, NotFound, NotPending };

// Saves the result of a pending insemination; refuses one that is gone or already has a result
// (another window or a sync got there first). Store errors propagate.
[[nodiscard]] DiagnosisRefusal saveDiagnosis(RecordStore &store, const QString &inseminationId,
                                             const QString &status, const QString &notes);

} // namespace hestal::ui
