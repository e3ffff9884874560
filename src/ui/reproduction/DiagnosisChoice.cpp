/*
 * Builds the two-chip scan result picker. The chips are keyed by the stored status codes, and
 * their labels and the hint come from a DiagnosisTexts set. Every change of choice or of texts
 * rewrites the hint. The French set is loaded at construction, so the widget is complete before
 * any other texts arrive, and setTexts can replace it at any time.
 */
#include "ui/reproduction/DiagnosisChoice.h"

#include "ui/kit/ChoiceChips.h"
#include "ui/kit/Label.h"
#include "ui/kit/Theme.h"
#include "ui/reproduction/InseminationRules.h"

#include <QLabel>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// The chip keys are the stored status strings from the insemination rules, so status() returns a
// value ready to save.
QString success()
{
    return QString::fromUtf8(kSuccessStatus);
}
QString failed()
{
    return QString::fromUtf8(kFailedStatus);
}
} // namespace

DiagnosisTexts DiagnosisTexts::french()
{
    return {QStringLiteral("Résultat de l'échographie"),
            QStringLiteral("Écho positive ✅"),
            QStringLiteral("Gestation confirmée"),
            QStringLiteral("Écho négative ❌"),
            QStringLiteral("Pas de gestation"),
            QStringLiteral("→ Statut animal sera mis à jour vers « Gestante »"),
            QStringLiteral("→ Statut animal sera remis à « En reproduction » (prête pour une nouvelle IA)")};
}

DiagnosisChoice::DiagnosisChoice(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = makeLabel(this, QStringLiteral("diagnosisLabel"), QStringLiteral("strong"));
    m_chips = new ChoiceChips(QStringLiteral("diagnosisResult"), this);
    m_chips->addChip(success());
    m_chips->addChip(failed());
    m_hint = makeLabel(this, QStringLiteral("diagnosisHint"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_label);
    layout->addWidget(m_chips);
    layout->addWidget(m_hint);
    connect(m_chips, &ChoiceChips::chosen, this, &DiagnosisChoice::refresh);
    setTexts(DiagnosisTexts::french());
}

void DiagnosisChoice::setTexts(const DiagnosisTexts &texts)
{
    m_texts = texts;
    m_label->setText(texts.label);
    // Each chip shows its title over its description on a second line; chips are found by their
    // status key, not by their text.
    m_chips->setLabel(success(), texts.success + QLatin1Char('\n') + texts.successDesc);
    m_chips->setLabel(failed(), texts.fail + QLatin1Char('\n') + texts.failDesc);
    refresh();
}

QString DiagnosisChoice::status() const
{
    return m_chips->current();
}

void DiagnosisChoice::setStatus(const QString &status)
{
    // Anything but the failed status, including an empty or unknown one, selects success.
    m_chips->setCurrent(status == failed() ? failed() : success());
    refresh();
}

QString DiagnosisChoice::hint() const
{
    return m_hint->text();
}

void DiagnosisChoice::refresh()
{
    const bool positive = status() != failed();
    m_hint->setText(positive ? m_texts.hintPositive : m_texts.hintNegative);
    // A Qt style sheet does not re-read a dynamic property on its own, so the hint is repolished
    // after its tone changes.
    m_hint->setProperty("tone", positive ? QStringLiteral("success") : QStringLiteral("pending"));
    Theme::repolish(m_hint);
}

} // namespace hestal::ui
