#pragma once
// One calendar event: a header in its kind's colour (icon, title, animal, date in the interface
// language's form), its type, and its details (each meta entry, key with a capital first letter,
// value as plain text). No action; closed by its button or Escape.
// objectNames: "calEventDialog"; "calEventTitle", "calEventAnimal", "calEventDate",
// "calEventType"; "calEventDetails" holding "calDetailKey_<i>"/"calDetailValue_<i>";
// "calEventClose".
#include "core/reproduction/CalendarEngine.h"

#include <QDialog>

namespace hestal::ui {

class Tr;

class CalendarEventDialog : public QDialog {
    Q_OBJECT
public:
    CalendarEventDialog(const CalendarEvent &event, const QDate &day, Tr &tr, QWidget *parent = nullptr);

    // "PredictedFrom" from "predictedFrom"; true, false, null and numbers as plain text.
    [[nodiscard]] static QString detailKey(const QString &key);
    [[nodiscard]] static QString detailValue(const QJsonValue &value);
};

} // namespace hestal::ui
