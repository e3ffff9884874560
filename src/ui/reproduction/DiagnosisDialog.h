#pragma once
// The pregnancy diagnosis of the inseminations screen: which insemination (animal, service
// date), the scan result (positive preset) with its hint, a note. Saves only on an insemination
// still waiting for its result and says why otherwise. Texts through the dictionary.
// objectNames: "diagnosisDialog"; "diagnosisSubject"; the DiagnosisChoice pieces; field
// "diagnosisNotes" (EditorDialog row).
#include "core/db/Database.h"
#include "ui/kit/EditorDialog.h"

class QLineEdit;

namespace hestal {
class RecordStore;
}

namespace hestal::ui {

class DiagnosisChoice;
class Tr;

class DiagnosisDialog : public EditorDialog {
    Q_OBJECT
public:
    DiagnosisDialog(RecordStore &store, Tr &tr, hestal::Row insemination, QWidget *parent = nullptr);

    [[nodiscard]] DiagnosisChoice *choice() const { return m_choice; }

private:
    SubmitOutcome save();

    RecordStore &m_store;
    Tr &m_tr;
    hestal::Row m_insemination;
    DiagnosisChoice *m_choice = nullptr;
    QLineEdit *m_notes = nullptr;
};

} // namespace hestal::ui
