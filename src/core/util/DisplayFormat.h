#pragma once
#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace hestal {

// Shows a stored code to a person: "—" for a missing or blank value and for "null"/"undefined"
// in any case; otherwise runs of "_" and "-" and runs of white space become one space, the text
// is trimmed and each word (a run of letters, accented ones included, and digits) starts with a
// capital. Everything else is left as it is: en_attente → En Attente, MANUAL → MANUAL, a/b → A/B.
QString formatDisplayValue(const QString &value);
QString formatDisplayValue(const QJsonValue &value);
QString formatDisplayValue(const QVariant &value);

} // namespace hestal
