#pragma once
#include "core/util/Error.h"

#include <QString>
#include <optional>

namespace hestal::ui {
class Tr;
}

namespace hestal::ui::syncfmt {

// Day (2 digits), short month, hour and minute: Arabic–Algerian for Arabic, French otherwise.
// Reads ISO timestamps and the change log's "YYYY-MM-DD HH:MM:SS" (UTC, no zone); shown in local time.
QString dateTime(const QString &stamp, const QString &language);
// CREATE "Créer", UPDATE "Modifier", DELETE "Supprimer" in the current language; anything else as stored.
QString operationLabel(const QString &operation, const Tr &tr);
// Green, amber, red for the three operations; empty for others.
QString operationColor(const QString &operation);
// The error column: "Hors ligne" for a network failure, "⚠ <message>" otherwise, "—" for none.
QString errorCell(const std::optional<Error> &error, const Tr &tr);
// Label and icon of an entity type in the conflicts panel; an unknown type shows its own name.
QString entityLabel(const QString &entityType, const Tr &tr);
QString entityIcon(const QString &entityType);

} // namespace hestal::ui::syncfmt
