#pragma once
// The creation wizard "Assistant Vétérinaire": identity (step 1), the female's reproductive
// situation (2) and its dates (3), the parents and a summary (4), then the record store's
// onboarding, which also opens the first cycle and insemination the situation calls for. A male
// or a calf skips steps 2 and 3; choosing a male clears any situation and its dates. A failed
// onboarding shows its message and keeps everything entered.
// objectNames: "animalWizard"; "wizardCaption", "wizardMessage", "wizardProgress" (the
// "<current>/<total>" text) and its segments "wizardSegment"; "wizardError" (the red banner);
// "wizardPages" with "wizardStep1" … "wizardStep4"; step 1 "wizardName", "wizardTag",
// "wizardFemale", "wizardMale", "wizardBirth", "wizardAge", "wizardEstimated", "wizardBreed",
// "wizardFarm" and the errors "wizardNameError", "wizardBirthError", "wizardFarmError"; step 2
// "wizardSituation_<virgin|lactating|pregnant|dry>"; step 3 "wizardCalving",
// "wizardCalvingError", "wizardInsemination", "wizardInseminationError", "wizardDue"; step 4
// "wizardFather", "wizardMother", "wizardSummary" (its value labels "wizardSummary_<field>");
// buttons "wizardBack", "wizardNext", "wizardSave".
#include "core/db/Database.h"
#include "ui/animals/WizardFlow.h"

#include <QDialog>
#include <QHash>
#include <QJsonObject>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace hestal::ui {

class DateField;
class SearchableChoice;
class Tr;
struct UiContext;

class AnimalWizard : public QDialog {
    Q_OBJECT
public:
    AnimalWizard(UiContext &ctx, Tr &tr, QWidget *parent = nullptr);

    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] const WizardFlow &flow() const { return m_flow; }
    [[nodiscard]] QString situation() const { return m_flow.situation; }
    // What "Enregistrer l'animal" hands to the onboarding.
    [[nodiscard]] QJsonObject payload() const;

    void next();
    void back();
    void save();
    void setSex(bool male);
    void setSituation(const QString &situation);

Q_SIGNALS:
    // The animal was created; the wizard closes.
    void created(const hestal::Row &animal);

private:
    // A dictionary key made of a prefix and a stored value ("wiz_status_" + "pregnant").
    static QString textKey(const char *prefix, const QString &value)
    {
        return QString::fromLatin1(prefix) + value;
    }
    QWidget *buildStep1();
    QWidget *buildStep2();
    QWidget *buildStep3();
    QWidget *buildStep4();
    QLabel *addError(QVBoxLayout *into, const QString &name);
    void goTo(int step);
    void refreshHeader();
    void refreshAge();
    void refreshSummary();
    void clearErrors();
    [[nodiscard]] bool validate();
    void clearSituation();

    UiContext &m_ctx;
    Tr &m_tr;
    WizardFlow m_flow;
    int m_step = 1;
    QLabel *m_message = nullptr;
    QLabel *m_progress = nullptr;
    QList<QFrame *> m_segments;
    QLabel *m_error = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_tag = nullptr;
    QPushButton *m_female = nullptr;
    QPushButton *m_male = nullptr;
    DateField *m_birth = nullptr;
    QLabel *m_age = nullptr;
    QCheckBox *m_estimated = nullptr;
    QComboBox *m_breed = nullptr;
    QComboBox *m_farm = nullptr;
    QHash<QString, QPushButton *> m_situations;
    QWidget *m_lactatingDates = nullptr;
    QWidget *m_carryingDates = nullptr;
    DateField *m_calving = nullptr;
    DateField *m_insemination = nullptr;
    DateField *m_due = nullptr;
    SearchableChoice *m_father = nullptr;
    SearchableChoice *m_mother = nullptr;
    QGridLayout *m_summary = nullptr;
    QHash<QString, QLabel *> m_errors;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace hestal::ui
