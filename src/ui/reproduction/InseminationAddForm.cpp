/*
 * Builds the inline form that records a new insemination for the cycle given to reset. reset is
 * called before each showing: it stores the cycle whose animal and id save links the record to,
 * and dates the form today. Each date change refreshes the expected calving preview. save checks
 * the date, builds a JSON record holding only the non-blank optional fields, creates it in the
 * store's inseminations and emits saved, or else shows the error and keeps the input.
 */
#include "ui/reproduction/InseminationAddForm.h"

#include "core/db/RecordStore.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/kit/DateField.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Label.h"
#include "ui/reproduction/InseminationRules.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// Missing or non-string fields read as an empty string, and surrounding spaces are dropped.
QString str(const QJsonObject &o, const char *name)
{
    return o.value(QLatin1String(name)).toString().trimmed();
}
} // namespace

InseminationAddForm::InseminationAddForm(RecordStore &store, const Clock &clock, QWidget *parent)
    : QWidget(parent), m_store(store), m_clock(clock)
{
    setObjectName(QStringLiteral("inseminationAddForm"));
    setProperty("card", true);
    auto *layout = new QVBoxLayout(this);
    m_heading = makeLabel(this, QStringLiteral("addHeading"), QStringLiteral("strong"));
    layout->addWidget(m_heading);
    auto *form = new QFormLayout;
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("addDate"));
    // The date field is fixed to French and may be left empty, so save has to check for an invalid
    // date itself.
    m_date->setLanguage(QStringLiteral("fr"));
    m_date->setAllowEmpty(true);
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("addMethod"));
    // The shown labels are French, while the item data holds the stored type code that save
    // writes.
    m_method->addItem(QStringLiteral("IA (Artificielle)"), QStringLiteral("artificielle"));
    m_method->addItem(QStringLiteral("Naturelle"), QStringLiteral("naturelle"));
    m_bull = new QLineEdit(this);
    m_bull->setObjectName(QStringLiteral("addBull"));
    m_bull->setPlaceholderText(QStringLiteral("ex: FR5432-A2"));
    m_technician = new QLineEdit(this);
    m_technician->setObjectName(QStringLiteral("addTechnician"));
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("addNotes"));
    // Two text lines plus 16 pixels of padding: with a line spacing of 15 pixels, the box is 46
    // pixels high.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 16);
    form->addRow(QStringLiteral("Date *"), m_date);
    form->addRow(QStringLiteral("Méthode"), m_method);
    form->addRow(QStringLiteral("Réf. taureau"), m_bull);
    form->addRow(QStringLiteral("Technicien"), m_technician);
    form->addRow(QStringLiteral("Observations"), m_notes);
    layout->addLayout(form);
    m_preview = makeLabel(this, QStringLiteral("addPreview"), QStringLiteral("muted"));
    m_error = makeLabel(this, QStringLiteral("addError"), QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_preview);
    layout->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("addCancel"));
    m_save = new QPushButton(QStringLiteral("Enregistrer l'IA"), this);
    m_save->setObjectName(QStringLiteral("addSave"));
    m_save->setProperty("primary", true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &InseminationAddForm::cancelled);
    connect(m_save, &QPushButton::clicked, this, &InseminationAddForm::save);
    connect(m_date, &DateField::valueChanged, this, &InseminationAddForm::refreshPreview);
}

void InseminationAddForm::reset(const Row &cycle)
{
    m_cycle = cycle;
    const QString name = str(cycle, "animal_name");
    const QString tag = str(cycle, "boucle_number");
    // The tag is added in parentheses when there is one, e.g. "Nouvelle insémination — Rosa
    // (4567)"; with no tag, only the name is shown.
    m_heading->setText(QStringLiteral("Nouvelle insémination — %1")
                           .arg(tag.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, tag)));
    // The service day as the breeder's records are dated: the UTC calendar date.
    m_date->setDate(m_clock.now().toUTC().date());
    m_method->setCurrentIndex(0);
    m_bull->clear();
    m_technician->clear();
    m_notes->clear();
    m_error->hide();
    refreshPreview();
}

void InseminationAddForm::refreshPreview()
{
    const QDate date = m_date->date();
    // The preview is hidden while the date is empty or invalid, though its text is still set from
    // that date.
    m_preview->setVisible(date.isValid());
    m_preview->setText(QStringLiteral("🐣 Vêlage prévu le : %1 (+280 jours)")
                           .arg(DateFormats(QStringLiteral("fr")).shortDate(previewCalving(date))));
}

void InseminationAddForm::save()
{
    // Nothing is written without a valid date; the error shows and the rest of the input stays.
    if (!m_date->date().isValid()) {
        m_error->setText(QStringLiteral("La date de l'insémination est requise."));
        m_error->show();
        return;
    }
    // The animal and cycle ids come from the cycle given to reset, which is what links the new
    // insemination to that cycle.
    QJsonObject record{{QStringLiteral("animal_id"), str(m_cycle, "animal_id")},
                       {QStringLiteral("cycle_id"), str(m_cycle, "id")},
                       {QStringLiteral("date"), m_date->value()},
                       {QStringLiteral("type"), m_method->currentData().toString()}};
    // Optional fields are trimmed and left out of the record when blank, rather than stored as
    // empty strings.
    const auto optional = [&record](const char *name, const QString &value) {
        if (!value.trimmed().isEmpty())
            record.insert(QLatin1String(name), value.trimmed());
    };
    optional("bull_reference", m_bull->text());
    optional("technician", m_technician->text());
    optional("notes", m_notes->toPlainText());
    m_save->setEnabled(false);
    m_save->setText(QStringLiteral("Enregistrement…"));
    QString error;
    try {
        m_store.inseminations.create(record);
    } catch (const Error &e) {
        error = e.message();
    }
    m_save->setEnabled(true);
    m_save->setText(QStringLiteral("Enregistrer l'IA"));
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // saved comes after the button and error label are restored, since the panel's handler hides
    // the form and rebuilds its cards.
    if (error.isEmpty())
        Q_EMIT saved();
}

} // namespace hestal::ui
