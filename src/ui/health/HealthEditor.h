#pragma once
// The add/edit form of a health event: animal (add only, searchable over the whole herd), type,
// date, veterinarian and description. Saves through the record store.
// objectNames: the dialog "healthEditor"; fields "healthAnimal", "healthType", "healthDate",
// "healthVet", "healthDescription" (see EditorDialog for their labels and errors).
#include "core/db/Database.h"

#include <optional>

class QWidget;

namespace hestal::ui {

class Tr;
struct UiContext;

// Opens the form (for `event` when given, else a new one) and returns true when it saved.
bool editHealthEvent(QWidget *parent, UiContext &ctx, Tr &tr, const std::optional<Row> &event);

} // namespace hestal::ui
