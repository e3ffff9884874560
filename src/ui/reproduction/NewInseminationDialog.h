#pragma once
// Records an insemination from the inseminations screen (no cycle: the cycles of the animal list
// it by animal). Animal, date and method stay filled after a save for the next entry; bull,
// technician and notes are cleared. The animal choice is searchable over every eligible animal
// (in the register, female or of unknown sex). Texts through the dictionary.
// objectNames: "newInseminationDialog"; fields "insemAnimal", "insemDate", "insemMethod",
// "insemBull", "insemTech", "insemNotes" (EditorDialog rows); "insemPreview".
#include "ui/kit/EditorDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace hestal {
class Clock;
class RecordStore;
} // namespace hestal

namespace hestal::ui {

class DateField;
class SearchableChoice;
class Tr;

class NewInseminationDialog : public EditorDialog {
    Q_OBJECT
public:
    NewInseminationDialog(RecordStore &store, const Clock &clock, Tr &tr, QWidget *parent = nullptr);

    // Reads the animals offered again (before each opening); keeps the chosen one when offered.
    void reloadAnimals();
    [[nodiscard]] SearchableChoice *animalChoice() const { return m_animal; }

private:
    SubmitOutcome save();
    void refreshPreview();

    RecordStore &m_store;
    const Clock &m_clock;
    Tr &m_tr;
    SearchableChoice *m_animal = nullptr;
    DateField *m_date = nullptr;
    QComboBox *m_method = nullptr;
    QLineEdit *m_bull = nullptr;
    QLineEdit *m_tech = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_preview = nullptr;
};

} // namespace hestal::ui
