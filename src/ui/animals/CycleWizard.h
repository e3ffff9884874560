#pragma once
// "Nouveau Cycle Reproducteur": a calving, an abortion or an initial cycle of one female, in
// three steps for a normal calving (its date and type, the kind of event, the calves) and two
// otherwise. Every opening starts afresh. Saving creates the cycle through the record store; on
// success the wizard closes, on failure it shows "⚠" with the error and keeps what was entered.
// While saving, neither the close cross nor Escape closes it.
// objectNames: "cycleWizard"; "cycleWizardTitle", "cycleWizardClose", "cycleWizardSubtitle",
// segments "wizardSegment"; "cycleWizardPages" with "cycleWizardStep1" … "cycleWizardStep3";
// step 1 "cycleWizardDate", "cycleWizardCalvingTypes" holding "calvingType_<stored type>";
// step 2 "event_normal", "event_abortion", "event_initial", "cycleWizardNoCalfNote"; step 3
// "birthSingle", "birthTwins", blocks "calf1Block"/"calf2Block" with "calf<n>Title",
// "calf<n>Name", "calf<n>Female", "calf<n>Male"; "cycleWizardError"; "cycleWizardBack",
// "cycleWizardNext".
#include "core/db/Database.h"

#include <QDialog>
#include <QJsonObject>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace hestal {
class Clock;
class RecordStore;
} // namespace hestal

namespace hestal::ui {

class DateField;

class CycleWizard : public QDialog {
    Q_OBJECT
public:
    enum class Event { Normal, Abortion, Initial };

    CycleWizard(RecordStore &store, const Clock &clock, const Row &animal, QWidget *parent = nullptr);

    [[nodiscard]] int step() const { return m_step; }
    // 3 for a normal calving, 2 for an abortion or an initial cycle.
    [[nodiscard]] int totalSteps() const;
    [[nodiscard]] Event event() const;
    [[nodiscard]] bool isSaving() const { return m_saving; }
    // The record handed to cycles.create for what is entered.
    [[nodiscard]] QJsonObject payload() const;

    // The main button: on to the next step, or save on the last one.
    void next();
    // "Annuler" on the first step, "← Retour" after it.
    void back();

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    // The cycle was stored; the wizard closes.
    void created(const hestal::Row &cycle);

private:
    QWidget *buildStep1();
    QWidget *buildStep2();
    QWidget *buildStep3();
    QWidget *buildCalf(int n);
    void refresh();
    void save();

    RecordStore &m_store;
    const Clock &m_clock;
    Row m_animal;
    int m_step = 1;
    bool m_saving = false;
    QLabel *m_subtitle = nullptr;
    QList<QWidget *> m_segments;
    QStackedWidget *m_pages = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_dateLabel = nullptr;
    DateField *m_date = nullptr;
    QWidget *m_types = nullptr;
    QButtonGroup *m_type = nullptr;
    QButtonGroup *m_event = nullptr;
    QLabel *m_noCalfNote = nullptr;
    QButtonGroup *m_births = nullptr;
    QWidget *m_calf2 = nullptr;
    QLabel *m_calf1Title = nullptr;
    QLineEdit *m_calfName[2] = {nullptr, nullptr};
    QButtonGroup *m_calfSex[2] = {nullptr, nullptr};
    QLabel *m_error = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
};

} // namespace hestal::ui
