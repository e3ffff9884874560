#pragma once
// The add/edit form of a milk yield: animal (searchable over the whole herd; fixed in edit mode),
// date, session, quantity in litres and notes. A quantity is read with a point or a comma; a date
// after today is refused; a yield above 100 litres is saved only once the user confirms it.
// objectNames: the dialog "milkEditor"; fields "milkAnimal", "milkDate", "milkSession",
// "milkQuantity", "milkNotes" (see EditorDialog for their labels and errors).
#include "core/db/Database.h"

#include <optional>

class QWidget;

namespace hestal::ui {

class Tr;
struct UiContext;

// Opens the form (for `record` when given, else a new yield for `presetAnimal`, or the first
// animal when none is given) and returns true when it saved.
bool editMilkYield(QWidget *parent, UiContext &ctx, Tr &tr, const std::optional<Row> &record,
                   const QString &presetAnimal = {});

} // namespace hestal::ui
