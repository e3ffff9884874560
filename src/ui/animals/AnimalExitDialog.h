#pragma once
#include "core/db/Database.h"
#include "ui/kit/EditorDialog.h"

namespace hestal {
class RecordStore;
}

namespace hestal::ui {

// "Supprimer l'animal": takes the animal out of the register (its exit becomes "DELETED", its
// data is kept). A failure stays in the dialog with its text; the dialog cannot be closed while
// the exit is being written.
//
// Object names: "animalExitDialog", "animalExitSubtitle", "animalExitText".
class AnimalExitDialog : public EditorDialog {
    Q_OBJECT
public:
    AnimalExitDialog(RecordStore &store, const hestal::Row &animal, QWidget *parent = nullptr);

public Q_SLOTS:
    void reject() override;

private:
    [[nodiscard]] SubmitOutcome removeAnimal();

    RecordStore &m_store;
    QString m_id;
};

} // namespace hestal::ui
