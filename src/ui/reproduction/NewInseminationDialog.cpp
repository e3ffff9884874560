/*
 * Builds the editor dialog that records one insemination: a searchable animal, a date that starts
 * on today's UTC date, a method combo whose item data holds the stored value, and free-text bull,
 * technician and notes. Texts are applied in a Tr binding that ends by refreshing the calving
 * preview, and the preview also follows every date change. On submit, save() validates the animal
 * and the date, builds a JSON record and creates it through the store. reloadAnimals() fills the
 * choice from the store's mother choices.
 */
#include "ui/reproduction/NewInseminationDialog.h"

#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/kit/DateField.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Label.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/kit/Tr.h"
#include "ui/reproduction/InseminationRules.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace hestal::ui {

NewInseminationDialog::NewInseminationDialog(RecordStore &store, const Clock &clock, Tr &tr, QWidget *parent)
    : EditorDialog(parent), m_store(store), m_clock(clock), m_tr(tr)
{
    setObjectName(QStringLiteral("newInseminationDialog"));
    m_animal = new SearchableChoice(this);
    m_date = new DateField(this);
    // Empty is allowed so that a blank date reaches save(), which reports it as a field error
    // instead of the widget refusing it.
    m_date->setAllowEmpty(true);
    // The service day as the records are dated: the UTC calendar date.
    m_date->setDate(m_clock.now().toUTC().date());
    m_method = new QComboBox(this);
    // The item texts stay empty here and are set by the translation binding; the data role keeps
    // the stored method, which save() reads through currentData() in any language.
    m_method->addItem(QString(), QStringLiteral("artificielle"));
    m_method->addItem(QString(), QStringLiteral("naturelle"));
    m_bull = new QLineEdit(this);
    m_bull->setPlaceholderText(QStringLiteral("ex: FR5432-A2"));
    m_tech = new QLineEdit(this);
    m_notes = new QPlainTextEdit(this);
    // Two text lines tall plus 16 pixels of padding, so the notes box stays compact.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 16);
    addField(QStringLiteral("insemAnimal"), QString(), m_animal, true);
    addField(QStringLiteral("insemDate"), QString(), m_date, true);
    m_preview = makeLabel(this, QStringLiteral("insemPreview"), QStringLiteral("muted"));
    addWidget(m_preview);
    addField(QStringLiteral("insemMethod"), QString(), m_method);
    addField(QStringLiteral("insemBull"), QString(), m_bull);
    addField(QStringLiteral("insemTech"), QString(), m_tech);
    addField(QStringLiteral("insemNotes"), QString(), m_notes);

    // The dictionary's labels carry the required mark ("Animal *"); the row adds its own.
    const auto label = [this](const char *key) {
        QString text = m_tr(key);
        if (text.endsWith(QLatin1String(" *")))
            text.chop(2);
        return text;
    };
    // Whenever this binding runs it ends with refreshPreview(), so the preview text and date
    // format follow the same language as the labels.
    tr.bind(this, [this, label] {
        setTitle(m_tr("insem_modal_new"));
        setWindowTitle(m_tr("insem_modal_new"));
        setFieldLabel(QStringLiteral("insemAnimal"), label("insem_field_animal"));
        setFieldLabel(QStringLiteral("insemDate"), label("insem_field_date"));
        setFieldLabel(QStringLiteral("insemMethod"), m_tr("insem_field_method"));
        setFieldLabel(QStringLiteral("insemBull"), m_tr("insem_field_bull"));
        setFieldLabel(QStringLiteral("insemTech"), m_tr("insem_field_tech"));
        setFieldLabel(QStringLiteral("insemNotes"), m_tr("insem_field_notes"));
        m_method->setItemText(0, m_tr("insem_method_ai_full"));
        m_method->setItemText(1, m_tr("insem_method_nat_full"));
        m_animal->setNoneText(m_tr("insem_select_animal"));
        m_date->setLanguage(m_tr.language().language());
        setButtonTexts(m_tr("btn_save"), m_tr("btn_saving"), m_tr("btn_cancel"));
        refreshPreview();
    });
    connect(m_date, &DateField::valueChanged, this, &NewInseminationDialog::refreshPreview);
    onSubmit([this] { return save(); });
    reloadAnimals();
}

void NewInseminationDialog::reloadAnimals()
{
    QList<SearchableChoice::Item> items;
    try {
        // If reading throws, the items appended so far are kept, a warning is logged and the
        // dialog still opens with that partial or empty list.
        const Rows animals = m_store.cycles.motherChoices();
        items.reserve(animals.size());
        for (const hestal::Row &a : animals) {
            const QString name = a.value(QLatin1String("name")).toString().trimmed();
            const QString tag = a.value(QLatin1String("boucle_number")).toString().trimmed();
            // Example: an empty name with tag "FR12" gives the no-name text followed by " (FR12)";
            // a name with no tag is shown alone.
            QString label = name.isEmpty() ? m_tr("insem_no_name") : name;
            if (!tag.isEmpty())
                label += QStringLiteral(" (%1)").arg(tag);
            items.append({a.value(QLatin1String("id")).toString(), label});
        }
    } catch (const Error &e) {
        qWarning().noquote() << "inseminations: reading the animals failed:" << e.message();
    }
    m_animal->setItems(m_tr("insem_select_animal"), items);
}

void NewInseminationDialog::refreshPreview()
{
    const QDate date = m_date->date();
    // Hidden while the date is empty or invalid, so previewCalving is only formatted for a real
    // date.
    m_preview->setVisible(date.isValid());
    if (date.isValid())
        m_preview->setText(QStringLiteral("🐣 %1 %2 %3")
                               .arg(m_tr("insem_calving_preview"),
                                    DateFormats(m_tr.language().language(), DateFormats::English::British)
                                        .shortDate(previewCalving(date)),
                                    m_tr("insem_calving_days")));
}

SubmitOutcome NewInseminationDialog::save()
{
    bool ok = true;
    // Both checks run before the early return, so the animal error and the date error can show at
    // the same time.
    if (m_animal->currentId().isEmpty()) {
        setFieldError(QStringLiteral("insemAnimal"), m_tr("insem_err_animal"));
        ok = false;
    }
    if (!m_date->date().isValid()) {
        setFieldError(QStringLiteral("insemDate"), m_tr("insem_err_date"));
        ok = false;
    }
    if (!ok)
        return SubmitOutcome::failure();
    // The date goes in as the field's value() string, not as a QDate, so the stored text is
    // whatever format the widget produces.
    QJsonObject record{{QStringLiteral("animal_id"), m_animal->currentId()},
                       {QStringLiteral("date"), m_date->value()},
                       {QStringLiteral("type"), m_method->currentData().toString()}};
    // A blank optional field is left out of the record entirely and a filled one is stored
    // trimmed, so the record never carries empty strings for these keys.
    const auto optional = [&record](const char *name, const QString &value) {
        if (!value.trimmed().isEmpty())
            record.insert(QLatin1String(name), value.trimmed());
    };
    optional("bull_reference", m_bull->text());
    optional("technician", m_tech->text());
    optional("notes", m_notes->toPlainText());
    try {
        m_store.inseminations.create(record);
    } catch (const Error &e) {
        return SubmitOutcome::failure(e.message());
    }
    // Animal, date and method keep their values for the next entry; only the details of this
    // service are cleared.
    m_bull->clear();
    m_tech->clear();
    m_notes->clear();
    return SubmitOutcome::success();
}

} // namespace hestal::ui
