/*
 * Builds and runs the milk yield form inside one free function. It fills an EditorDialog with an
 * animal choice, date, session, quantity and notes, pre-filled from `record` when editing and from
 * today's date otherwise. The submit callback checks every field in one pass so that all errors
 * show together. It then asks for confirmation above kLargeYieldLitres and writes through
 * ctx.store.milk, as an update when editing or a create otherwise. The callback captures the
 * dialog and widgets by reference, so it is only valid while run() executes within this call.
 */
#include "ui/milk/MilkEditor.h"

#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/DateField.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/kit/Tr.h"
#include "ui/milk/MilkRules.h"
#include "ui/shell/UiContext.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace hestal::ui {

namespace {
// Gives an empty string for a null or absent column so callers can test isEmpty(); other values go
// through QVariant's string form, so a numeric id 42 reads as "42".
QString text(const Row &row, const char *column)
{
    const QJsonValue v = row.value(QLatin1String(column));
    return v.isNull() || v.isUndefined() ? QString() : v.toVariant().toString();
}

// "<name or Sans nom> (<tag>)", the tag part only when there is one.
QString animalLabel(const Row &animal, const QString &noName)
{
    const QString name = text(animal, "name").trimmed();
    const QString tag = text(animal, "boucle_number").trimmed();
    const QString shown = name.isEmpty() ? noName : name;
    // Examples: name "Bella" with no tag gives "Bella"; a blank name with tag "FR12" gives
    // "<noName> (FR12)".
    return tag.isEmpty() ? shown : QStringLiteral("%1 (%2)").arg(shown, tag);
}

// Each pair is the stored session value and its label key. The order fixes the combo indices (0
// morning, 1 evening, 2 total), which the edit pre-fill below depends on.
const char *const kSessions[][2] = {
    {"MORNING", "session_morning"}, {"EVENING", "session_evening"}, {"TOTAL", "session_total"}};
} // namespace

bool editMilkYield(QWidget *parent, UiContext &ctx, Tr &tr, const std::optional<Row> &record,
                   const QString &presetAnimal)
{
    const bool editing = record.has_value();
    EditorDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("milkEditor"));
    dialog.setTitle(tr(editing ? "milk_edit_title" : "milk_modal_title"));
    dialog.setButtonTexts(tr("btn_save"), tr("btn_saving"), tr("btn_cancel"));

    auto *animal = new SearchableChoice;
    animal->setObjectName(QStringLiteral("milkAnimal"));
    QList<SearchableChoice::Item> items;
    // In edit mode the label is built from the animal_name and boucle_number carried on the yield
    // record itself, so no herd list is read.
    if (editing) {
        // The yield stays with its animal: shown, not offered for change.
        Row a{{QStringLiteral("name"), record->value(QLatin1String("animal_name"))},
              {QStringLiteral("boucle_number"), record->value(QLatin1String("boucle_number"))}};
        items.append({text(*record, "animal_id"), animalLabel(a, tr("no_name"))});
        animal->setEnabled(false);
    } else {
        try {
            // Every animal of the herd, not a first page.
            AnimalListOptions all;
            all.limit = -1;
            for (const Row &a : ctx.store.animals.list(all))
                items.append({text(a, "id"), animalLabel(a, tr("no_name"))});
        } catch (const Error &) {
            // Without the list the form still opens; saving then asks for an animal.
        }
    }
    animal->setItems(tr("field_select_animal"), items);
    if (editing)
        animal->setCurrentId(text(*record, "animal_id"));
    else if (presetAnimal.isEmpty() || !animal->setCurrentId(presetAnimal)) {
        if (!items.isEmpty())
            animal->setCurrentId(items.first().id);
    }
    dialog.addField(QStringLiteral("milkAnimal"), tr("field_animal_required"), animal, true);

    auto *date = new DateField;
    date->setObjectName(QStringLiteral("milkDate"));
    date->setLanguage(ctx.lang.language());
    // An emptied date is refused on save with its message, not silently put back.
    date->setAllowEmpty(true);
    dialog.addField(QStringLiteral("milkDate"), tr("field_date") + QStringLiteral(" *"), date, true);

    auto *session = new QComboBox;
    session->setObjectName(QStringLiteral("milkSession"));
    for (const auto &s : kSessions)
        session->addItem(tr(s[1]), QString::fromLatin1(s[0]));
    dialog.addField(QStringLiteral("milkSession"), tr("field_session"), session);

    auto *quantity = new QLineEdit;
    quantity->setObjectName(QStringLiteral("milkQuantity"));
    quantity->setPlaceholderText(QStringLiteral("ex: 18.5"));
    // Figures read left to right whatever the interface direction.
    quantity->setLayoutDirection(Qt::LeftToRight);
    dialog.addField(QStringLiteral("milkQuantity"), tr("field_quantity"), quantity, true);

    auto *notes = new QPlainTextEdit;
    notes->setObjectName(QStringLiteral("milkNotes"));
    notes->setTabChangesFocus(true);
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 2 + 18);
    dialog.addField(QStringLiteral("milkNotes"), tr("field_obs"), notes);

    // Today is read once, so the pre-filled date and the future-date check on submit use the same
    // day even if midnight passes while the form is open.
    const QDate today = ctx.clock.today();
    if (editing) {
        // left(10) keeps the yyyy-MM-dd part of a stored value that may also carry a time.
        date->setValue(text(*record, "date").left(10));
        const QString cls = milk::sessionClass(text(*record, "session"));
        // Any session that sessionClass does not recognise lands on index 2, the total entry.
        session->setCurrentIndex(cls == QLatin1String("morning")   ? 0
                                 : cls == QLatin1String("evening") ? 1
                                                                   : 2);
        const QJsonValue q = record->value(QLatin1String("quantity"));
        // A numeric quantity is shown through QString::number (18.5 gives "18.5"); a quantity
        // stored as text is shown as it is.
        quantity->setText(q.isDouble() ? QString::number(q.toDouble()) : text(*record, "quantity"));
        notes->setPlainText(text(*record, "notes"));
    } else {
        date->setValue(today.toString(Qt::ISODate));
    }

    dialog.onSubmit([&]() -> SubmitOutcome {
        bool refused = false;
        // The checks do not stop at the first failure, so one submit marks every bad field at
        // once.
        if (animal->currentId().isEmpty()) {
            dialog.setFieldError(QStringLiteral("milkAnimal"), tr("milk_error_animal"));
            refused = true;
        }
        const QDate day = QDate::fromString(date->value(), Qt::ISODate);
        if (!day.isValid()) {
            dialog.setFieldError(QStringLiteral("milkDate"), tr("milk_error_date"));
            refused = true;
        } else if (day > today) {
            dialog.setFieldError(QStringLiteral("milkDate"), tr("milk_error_future_date"));
            refused = true;
        }
        const std::optional<double> litres = milk::parseQuantity(quantity->text());
        // Zero and negative values are refused along with unreadable text; for example "0,0"
        // parses to 0 and fails.
        if (!litres || *litres <= 0) {
            dialog.setFieldError(QStringLiteral("milkQuantity"), tr("error_qty"));
            refused = true;
        }
        if (refused)
            return SubmitOutcome::failure();
        // Reached only after validation. For example, 185 fills {n} with "185.0"; answering cancel
        // returns failure, so the value can be corrected.
        if (*litres > milk::kLargeYieldLitres &&
            !confirm(
                &dialog,
                tr("milk_confirm_large").replace(QStringLiteral("{n}"), QString::number(*litres, 'f', 1)), {},
                tr("btn_save"), tr("btn_cancel")))
            return SubmitOutcome::failure();
        // The session is stored as the combo's data value (MORNING, EVENING or TOTAL), never as
        // the translated label.
        QJsonObject fields{{QStringLiteral("quantity"), *litres},
                           {QStringLiteral("date"), date->value()},
                           {QStringLiteral("session"), session->currentData().toString()}};
        const QString note = notes->toPlainText().trimmed();
        try {
            // An update never sends animal_id, since the animal is fixed in edit mode. Only a
            // create carries it.
            if (editing) {
                // An emptied note is cleared, not kept.
                fields.insert(QStringLiteral("notes"), note.isEmpty() ? QJsonValue() : QJsonValue(note));
                ctx.store.milk.update(text(*record, "id"), fields);
            } else {
                fields.insert(QStringLiteral("animal_id"), animal->currentId());
                // A new yield omits the notes key when the note is blank, whereas an edit sends
                // null to clear it.
                if (!note.isEmpty())
                    fields.insert(QStringLiteral("notes"), note);
                ctx.store.milk.create(fields);
            }
        } catch (const Error &e) {
            // The store's error message becomes the outcome's message, and success is not
            // reported.
            return SubmitOutcome::failure(e.message());
        }
        return SubmitOutcome::success();
    });
    // True only for an accepted dialog, which happens only after a submit that returned success.
    return dialog.run() == QDialog::Accepted;
}

} // namespace hestal::ui
