#pragma once
// How one animal reads on its detail screen, in French whatever the interface language: the
// status labels and colours, the recommended next action, the labels of health states and milking
// sessions, the age, the long dates and the parents.
#include "core/db/Database.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace hestal::ui::animal_detail {

struct StatusLook {
    QString label;
    QColor color;
};
// The status as the chips, banner and overview show it; outside the vocabulary its stored text
// (or "—" when empty) in grey.
[[nodiscard]] StatusLook statusLook(const QString &status);

struct NextAction {
    QString text;
    bool critical = false;
};
// The action recommended for a status; none for statuses without one.
[[nodiscard]] std::optional<NextAction> nextAction(const QString &status);

struct StatusChoice {
    QString value;
    QString label;
};
// The statuses the edit dialog offers, in order.
[[nodiscard]] const QList<StatusChoice> &statusChoices();

// A health event's state: "Brouillon", "Clôturé", …; other values as display values; "—" when empty.
[[nodiscard]] QString healthStatusLabel(const QString &status);
// A yield's session from `session` (what the milk screen edits), else `milking_slot`; "—" without.
[[nodiscard]] QString sessionLabel(const Row &milk);
// "12.5 L", or the quantity with the record's own unit.
[[nodiscard]] QString quantityText(const Row &milk);

// "—" without a readable birth date; else whole months of 30.5 days since it: "<m> mois" below
// two years, then "<y> ans <m> mois". A birth date after `now` counts as 0 months.
[[nodiscard]] QString ageText(const QString &birthDate, const QDateTime &now);
// "05 janvier 2025"; "—" when empty or unreadable.
[[nodiscard]] QString longDate(const QString &stored);
// "1 entrée", "0 entrées", "12 entrées".
[[nodiscard]] QString entriesText(qint64 n);

// A parent: its name, else its tag, else the first 10 characters of its id; without the row, the
// first 10 characters of the stored id; empty when no parent is recorded.
[[nodiscard]] QString parentText(const std::optional<Row> &parent, const QString &parentId);

} // namespace hestal::ui::animal_detail
