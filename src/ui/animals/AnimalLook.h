#pragma once
// How an animal reads on the herd screens: the status vocabulary with its dictionary keys and
// colours, the sexes, the age text and the short label used in choices and titles.
#include "core/db/Database.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

namespace hestal::ui {

class Tr;

struct AnimalStatus {
    const char *value; // stored in animals.status
    const char *key;   // dictionary key of its label
    QColor color;
};

// The stored statuses in the order the filter offers them.
[[nodiscard]] const QList<AnimalStatus> &animalStatuses();
// The status shown through the dictionary, or, outside the vocabulary, as a display value.
[[nodiscard]] QString statusLabel(const Tr &tr, const QString &status);
// The status colour; grey outside the vocabulary (an empty status included).
[[nodiscard]] QColor statusColor(const QString &status);

inline const QString kFemale = QStringLiteral("femelle");
inline const QString kMale = QStringLiteral("mâle");
// "♀ Femelle", "♂ Mâle", else "—".
[[nodiscard]] QString sexLabel(const Tr &tr, const QString &sex);
// Pink for a female, blue for a male, grey otherwise.
[[nodiscard]] QColor sexColor(const QString &sex);

// "—" without a readable birth date; else whole months: "<m> mois" below 24, then "<years> ans".
[[nodiscard]] QString ageText(const Tr &tr, const QString &birthDate, const QDate &today);

// The name, else the tag, else the first `idChars` characters of the id.
[[nodiscard]] QString animalLabel(const Row &animal, int idChars = 8);

// A text column of a row, trimmed; empty for null.
[[nodiscard]] QString rowText(const Row &row, const char *column);

} // namespace hestal::ui
