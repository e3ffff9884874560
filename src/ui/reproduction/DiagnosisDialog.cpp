/*
 * Builds the dictionary-driven diagnosis dialog for one insemination record and saves its result
 * through the shared saveDiagnosis rule. The constructor lays out the subject line, the result
 * picker preset to success and a notes field, then binds a callback to the translator that writes
 * every text. save turns the rule's refusal, or a thrown Error, into the dialog's submit outcome.
 */
#include "ui/reproduction/DiagnosisDialog.h"

#include "core/i18n/LanguageState.h"
#include "core/util/Error.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Label.h"
#include "ui/kit/Tr.h"
#include "ui/reproduction/DiagnosisChoice.h"
#include "ui/reproduction/InseminationRules.h"

#include <QLabel>
#include <QLineEdit>

namespace hestal::ui {

DiagnosisDialog::DiagnosisDialog(RecordStore &store, Tr &tr, hestal::Row insemination, QWidget *parent)
    : EditorDialog(parent), m_store(store), m_tr(tr), m_insemination(std::move(insemination))
{
    setObjectName(QStringLiteral("diagnosisDialog"));
    QLabel *subject = makeLabel(this, QStringLiteral("diagnosisSubject"));
    subject->setWordWrap(true);
    addWidget(subject);
    m_choice = new DiagnosisChoice(this);
    m_choice->setStatus(QString::fromUtf8(kSuccessStatus));
    addWidget(m_choice);
    m_notes = new QLineEdit(this);
    addField(QStringLiteral("diagnosisNotes"), QString(), m_notes);
    // Every text is set in this callback from m_tr and the stored record only, so running it again
    // gives the same layout in the translator's current language.
    tr.bind(this, [this, subject] {
        setTitle(m_tr("insem_result_title"));
        setWindowTitle(m_tr("insem_result_title"));
        // The animal is named by animal_name, falling back to boucle_number when the name is
        // missing or blank.
        QString animal = m_insemination.value(QLatin1String("animal_name")).toString().trimmed();
        if (animal.isEmpty())
            animal = m_insemination.value(QLatin1String("boucle_number")).toString().trimmed();
        // Dates follow the dictionary's language, with the British variant used for English.
        const DateFormats dates(m_tr.language().language(), DateFormats::English::British);
        subject->setText(QStringLiteral("%1 : %2 — %3 %4")
                             .arg(m_tr("insem_result_animal"), animal, m_tr("insem_result_ia_date"),
                                  dates.shortDate(m_insemination.value(QLatin1String("date")).toString())));
        m_choice->setTexts({m_tr("insem_result_label"), m_tr("insem_result_success"),
                            m_tr("insem_result_success_desc"), m_tr("insem_result_fail"),
                            m_tr("insem_result_fail_desc"), m_tr("insem_hint_positive"),
                            m_tr("insem_hint_negative")});
        setFieldLabel(QStringLiteral("diagnosisNotes"), m_tr("insem_result_notes"));
        setButtonTexts(m_tr("insem_confirm"), m_tr("btn_saving"), m_tr("btn_cancel"));
    });
    onSubmit([this] { return save(); });
}

SubmitOutcome DiagnosisDialog::save()
{
    try {
        // The record's id, the picked result and the note go to the rule; a refusal tells whether
        // the insemination was gone or already had a result, and each case maps to its own
        // dictionary message.
        switch (saveDiagnosis(m_store, m_insemination.value(QLatin1String("id")).toString(),
                              m_choice->status(), m_notes->text())) {
        case DiagnosisRefusal::None:
            return SubmitOutcome::success();
        case DiagnosisRefusal::NotFound:
            return SubmitOutcome::failure(m_tr("insem_err_not_found"));
        case DiagnosisRefusal::NotPending:
            return SubmitOutcome::failure(m_tr("insem_err_not_pending"));
        }
    } catch (const Error &e) {
        return SubmitOutcome::failure(e.message());
    }
    // An enum value outside the three cases falls through to a failure with no message.
    return SubmitOutcome::failure();
}

} // namespace hestal::ui
