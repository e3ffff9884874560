#pragma once
#include "core/util/Error.h"

#include <QString>
#include <optional>

namespace hestal::ui::syncfmt {

// Day (2 digits), short month, hour and minute: Arabic–Algerian for Arabic, French otherwise.
// Reads ISO timestamps and the change log's "YYYY-MM-DD HH:MM:SS" (UTC, no zone); shown in local time.
QString dateTime(const QString &stamp, const QString &language);
// CREATE "Créer", UPDATE "Modifier", DELETE "Supprimer"; anything else as stored.
QString operationLabel(const QString &operation);
// Green, amber, red for the three operations; empty for others.
QString operationColor(const QString &operation);
// The error column: "Hors ligne" for a network failure, "⚠ <message>" otherwise, "—" for none.
QString errorCell(const std::optional<Error> &error);
// Label and icon of an entity type in the conflicts panel.
QString entityLabel(const QString &entityType);
QString entityIcon(const QString &entityType);

} // namespace hestal::ui::syncfmt
