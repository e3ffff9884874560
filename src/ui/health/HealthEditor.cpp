/*
 * Builds and runs a modal form that adds a health event or edits an existing one, and reports
 * whether it was saved. With no event given, the form adds a searchable animal choice filled from
 * the whole herd and dates the event today; with an event, it hides the animal and fills type,
 * date, vet and description from the row. The submit handler checks the animal and the date,
 * builds a JSON record and calls either update or create on the store's health records. Blank vet
 * and description are sent as nulls when editing, so they clear the stored value, and are left out
 * when adding.
 */
#include "ui/health/HealthEditor.h"

#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/health/HealthTypes.h"
#include "ui/kit/DateField.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/kit/Tr.h"
#include "ui/shell/UiContext.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace hestal::ui {

namespace {
// A null column becomes an empty string; unlike the helper in HealthScreen, the text is not
// trimmed here.
QString text(const Row &row, const char *column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

// "<name or Sans nom> (<tag>)", the tag part only when there is one.
QString animalLabel(const Row &animal, const QString &noName)
{
    // For example, name "Bella" with no tag gives "Bella"; a blank name with tag "DZ-7" gives the
    // translated no-name text followed by " (DZ-7)".
    const QString name = text(animal, "name").trimmed();
    const QString tag = text(animal, "boucle_number").trimmed();
    const QString shown = name.isEmpty() ? noName : name;
    return tag.isEmpty() ? shown : QStringLiteral("%1 (%2)").arg(shown, tag);
}
} // namespace

bool editHealthEvent(QWidget *parent, UiContext &ctx, Tr &tr, const std::optional<Row> &event)
{
    const bool editing = event.has_value();
    // The submit handler below captures these locals by reference; this holds because the dialog
    // runs and finishes inside this function.
    EditorDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("healthEditor"));
    dialog.setTitle(tr(editing ? "health_edit_title" : "health_modal_title"));
    dialog.setButtonTexts(tr("btn_save"), tr("btn_saving"), tr("btn_cancel"));

    // animal stays null when editing, and the submit handler uses that null to skip both the
    // animal check and the animal_id field.
    SearchableChoice *animal = nullptr;
    if (!editing) {
        animal = new SearchableChoice;
        animal->setObjectName(QStringLiteral("healthAnimal"));
        QList<SearchableChoice::Item> items;
        try {
            // Every animal of the herd, not a first page.
            AnimalListOptions all;
            all.limit = -1;
            for (const Row &a : ctx.store.animals.list(all))
                items.append({text(a, "id"), animalLabel(a, tr("no_name"))});
        } catch (const Error &) {
            // Without the list the form still opens; saving then asks for an animal.
        }
        animal->setItems(tr("field_select_animal"), items);
        // The first animal is preselected, so an untouched form already has a valid choice; with
        // no animals the id stays empty and saving reports the animal error.
        if (!items.isEmpty())
            animal->setCurrentId(items.first().id);
        dialog.addField(QStringLiteral("healthAnimal"), tr("field_animal_required"), animal, true);
    }

    auto *type = new QComboBox;
    type->setObjectName(QStringLiteral("healthType"));
    // Each entry shows the emoji and the translated label, and carries the stored type value as
    // item data, which is what gets saved and what findData matches.
    for (const HealthType &t : healthTypes())
        type->addItem(QString::fromUtf8(t.emoji) + QLatin1Char(' ') +
                          tr(healthTypeKey(QString::fromLatin1(t.value))),
                      QString::fromLatin1(t.value));
    dialog.addField(QStringLiteral("healthType"), tr("field_event_type"), type);

    auto *date = new DateField;
    date->setObjectName(QStringLiteral("healthDate"));
    date->setLanguage(ctx.lang.language());
    // An emptied date is refused on save with its message, not silently put back.
    date->setAllowEmpty(true);
    dialog.addField(QStringLiteral("healthDate"), tr("field_date") + QStringLiteral(" *"), date, true);

    auto *vet = new QLineEdit;
    vet->setObjectName(QStringLiteral("healthVet"));
    vet->setPlaceholderText(QStringLiteral("ex: Dr. Amina Kaci"));
    dialog.addField(QStringLiteral("healthVet"), tr("field_vet"), vet);

    auto *description = new QPlainTextEdit;
    description->setObjectName(QStringLiteral("healthDescription"));
    description->setPlaceholderText(QStringLiteral("ex: Vaccin FMD dose 2ml, lot #VX2024…"));
    description->setTabChangesFocus(true);
    // The box is sized to two text lines plus 18 pixels of padding.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 18);
    dialog.addField(QStringLiteral("healthDescription"), tr("field_description"), description);

    if (editing) {
        const int index = type->findData(text(*event, "type"));
        // A stored type missing from the list selects the last entry: for a value "X" findData
        // gives -1, so the index becomes count() - 1.
        type->setCurrentIndex(index < 0 ? type->count() - 1 : index);
        // Only the first ten characters are kept, so a stored "YYYY-MM-DDThh:mm:ss" becomes
        // "YYYY-MM-DD" for the date field.
        date->setValue(text(*event, "date").left(10));
        vet->setText(text(*event, "vet_name"));
        description->setPlainText(text(*event, "description"));
    } else {
        // A new event is dated today in UTC.
        date->setValue(ctx.clock.now().toUTC().date().toString(Qt::ISODate));
    }

    dialog.onSubmit([&]() -> SubmitOutcome {
        // Both checks run before returning, so a form missing both the animal and the date marks
        // both fields at once.
        bool missing = false;
        if (animal && animal->currentId().isEmpty()) {
            dialog.setFieldError(QStringLiteral("healthAnimal"), tr("health_error_animal"));
            missing = true;
        }
        if (date->value().isEmpty()) {
            dialog.setFieldError(QStringLiteral("healthDate"), tr("health_error_date"));
            missing = true;
        }
        if (missing)
            return SubmitOutcome::failure();
        // Type and date are always sent; the other fields are added below depending on add or
        // edit.
        QJsonObject record{{QStringLiteral("type"), type->currentData().toString()},
                           {QStringLiteral("date"), date->value()}};
        const QString vetName = vet->text().trimmed();
        const QString desc = description->toPlainText().trimmed();
        try {
            if (editing) {
                // An emptied field is cleared, not kept.
                record.insert(QStringLiteral("vet_name"),
                              vetName.isEmpty() ? QJsonValue() : QJsonValue(vetName));
                record.insert(QStringLiteral("description"),
                              desc.isEmpty() ? QJsonValue() : QJsonValue(desc));
                // An edit never changes the animal; the row is addressed by the event's own id.
                ctx.store.sante.update(text(*event, "id"), record);
            } else {
                record.insert(QStringLiteral("animal_id"), animal->currentId());
                if (!vetName.isEmpty())
                    record.insert(QStringLiteral("vet_name"), vetName);
                if (!desc.isEmpty())
                    record.insert(QStringLiteral("description"), desc);
                ctx.store.sante.create(record);
            }
        } catch (const Error &e) {
            // A store Error turns into a failed submit with its message, and the dialog stays
            // open.
            return SubmitOutcome::failure(e.message());
        }
        return SubmitOutcome::success();
    });
    // True only when the dialog ends accepted, which the caller treats as saved.
    return dialog.run() == QDialog::Accepted;
}

} // namespace hestal::ui
