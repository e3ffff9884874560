#pragma once
#include "core/db/Database.h"
#include "ui/kit/EditorDialog.h"

#include <QDate>

class QComboBox;
class QLineEdit;

namespace hestal {
class RecordStore;
}

namespace hestal::ui {

class DateField;

// "Modifier l'animal": name, tag, breed, status and birth date. A field left empty is not sent,
// so the stored value stays; an animal without breed or status starts on an empty choice and
// keeps none unless one is picked.
//
// Object names: "animalEditDialog", "animalEditSubtitle", fields "animalEditName",
// "animalEditTag", "animalEditRace", "animalEditStatus", "animalEditBirth".
class AnimalEditDialog : public EditorDialog {
    Q_OBJECT
public:
    AnimalEditDialog(RecordStore &store, const hestal::Row &animal, const QDate &today,
                     QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *nameEdit() const { return m_name; }
    [[nodiscard]] QLineEdit *tagEdit() const { return m_tag; }
    [[nodiscard]] QComboBox *raceBox() const { return m_race; }
    [[nodiscard]] QComboBox *statusBox() const { return m_status; }
    [[nodiscard]] DateField *birthField() const { return m_birth; }
    // The animal as stored by the last accepted submit.
    [[nodiscard]] const hestal::Row &saved() const { return m_saved; }

private:
    [[nodiscard]] SubmitOutcome save();

    RecordStore &m_store;
    QString m_id;
    QLineEdit *m_name;
    QLineEdit *m_tag;
    QComboBox *m_race;
    QComboBox *m_status;
    DateField *m_birth;
    hestal::Row m_saved;
};

} // namespace hestal::ui
