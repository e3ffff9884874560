/*
 * Builds the inline diagnosis form for one insemination id with fixed French texts, and on confirm
 * saves the picked result and note through saveDiagnosis. On success it emits saved and leaves the
 * parent to close it. On a refusal or error it shows the message in place and keeps the input as
 * it was. Cancel only emits cancelled; the form never hides itself.
 */
#include "ui/reproduction/DiagnosisForm.h"

#include "core/util/Error.h"
#include "ui/kit/Label.h"
#include "ui/reproduction/DiagnosisChoice.h"
#include "ui/reproduction/InseminationRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui {

DiagnosisForm::DiagnosisForm(RecordStore &store, QString inseminationId, QWidget *parent)
    : QWidget(parent), m_store(store), m_id(std::move(inseminationId))
{
    setObjectName(QStringLiteral("diagnosisForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    QLabel *heading = makeLabel(this, QStringLiteral("diagnosisHeading"), QStringLiteral("strong"));
    heading->setText(QStringLiteral("Résultat du diagnostic de gestation"));
    m_choice = new DiagnosisChoice(this);
    QLabel *notesLabel = makeLabel(this, QStringLiteral("diagnosisNotesLabel"), QStringLiteral("muted"));
    notesLabel->setText(QStringLiteral("Notes (optionnel)"));
    m_notes = new QLineEdit(this);
    m_notes->setObjectName(QStringLiteral("diagnosisNotes"));
    m_error = makeLabel(this, QStringLiteral("diagnosisError"), QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("diagnosisCancel"));
    m_confirm = new QPushButton(QStringLiteral("Confirmer le diagnostic"), this);
    m_confirm->setObjectName(QStringLiteral("diagnosisConfirm"));
    m_confirm->setProperty("primary", true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    layout->addWidget(heading);
    layout->addWidget(m_choice);
    layout->addWidget(notesLabel);
    layout->addWidget(m_notes);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &DiagnosisForm::cancelled);
    connect(m_confirm, &QPushButton::clicked, this, &DiagnosisForm::confirm);
}

void DiagnosisForm::confirm()
{
    // The button is disabled and relabelled while the save runs, and both are restored on every
    // path below.
    m_confirm->setEnabled(false);
    m_confirm->setText(QStringLiteral("Enregistrement…"));
    // An empty error marks success: each refusal and each thrown Error fills it.
    QString error;
    try {
        switch (saveDiagnosis(m_store, m_id, m_choice->status(), m_notes->text())) {
        case DiagnosisRefusal::None:
            break;
        case DiagnosisRefusal::NotFound:
            error = QStringLiteral("Cette insémination n'existe plus.");
            break;
        case DiagnosisRefusal::NotPending:
            error = QStringLiteral("Diagnostic refusé : cette insémination a déjà un résultat.");
            break;
        }
    } catch (const Error &e) {
        error = e.message();
    }
    m_confirm->setEnabled(true);
    m_confirm->setText(QStringLiteral("Confirmer le diagnostic"));
    // On success this clears any earlier message, since the label gets an empty text and is
    // hidden.
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // saved is emitted last, after the button is restored, because the panel's handler rebuilds
    // the cards and schedules this form's card for deletion.
    if (error.isEmpty())
        Q_EMIT saved();
}

} // namespace hestal::ui
