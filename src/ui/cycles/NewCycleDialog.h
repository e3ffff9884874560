#pragma once
// "Nouveau cycle reproducteur": the mother (searchable among every female or unsexed animal in
// the register), the kind of event (normal calving, abortion, initial cycle without calving),
// the event's date, calving type, abortion reason and calves, and the follow-up (planned
// insemination with the calving-to-insemination interval, notes). Saving creates the cycle
// through the record store; a failure is shown in the dialog, which stays open.
// objectNames (besides the editor's own): "animal" holding "animalFilter" and "animalChoice";
// "eventNormal", "eventAbortion", "eventInitial"; "eventDate", "calvingType", "abortionReason";
// "births" holding "birthSingle", "birthTwins"; "calf1" and "calf2" boxes with "calf1Name",
// "calf1Female", "calf1Male" (and the same for calf 2); "nextIaDate", "iaInterval", "notes".
#include "ui/kit/EditorDialog.h"

#include <QJsonObject>

namespace hestal {
class Clock;
class RecordStore;
} // namespace hestal

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;

namespace hestal::ui {

class DateField;

class NewCycleDialog : public EditorDialog {
    Q_OBJECT
public:
    enum class Event { Normal, Abortion, Initial };

    NewCycleDialog(RecordStore &store, const Clock &clock, QWidget *parent = nullptr);

    // The record handed to cycles.create for the current entries.
    [[nodiscard]] QJsonObject payload() const;
    [[nodiscard]] Event event() const;
    // Chooses the animal of `id` in the list (false when it is not a choice).
    bool chooseAnimal(const QString &id);

private:
    QWidget *buildAnimalChoice();
    QWidget *buildEventChoice();
    QWidget *buildBirths();
    QWidget *buildCalf(int n);
    void refreshEvent();
    void refreshInterval();
    void setRowVisible(const QString &name, bool visible);
    SubmitOutcome save();

    RecordStore &m_store;
    const Clock &m_clock;
    QStandardItemModel *m_animals = nullptr;
    QSortFilterProxyModel *m_filtered = nullptr;
    QLineEdit *m_animalFilter = nullptr;
    QComboBox *m_animalChoice = nullptr;
    QButtonGroup *m_event = nullptr;
    DateField *m_eventDate = nullptr;
    QComboBox *m_calvingType = nullptr;
    QLineEdit *m_abortionReason = nullptr;
    QButtonGroup *m_births = nullptr;
    QWidget *m_calf2 = nullptr;
    QLabel *m_calf1Title = nullptr;
    QLineEdit *m_calfName[2] = {nullptr, nullptr};
    QButtonGroup *m_calfSex[2] = {nullptr, nullptr};
    DateField *m_nextIa = nullptr;
    QLabel *m_interval = nullptr;
    QLineEdit *m_notes = nullptr;
};

} // namespace hestal::ui
