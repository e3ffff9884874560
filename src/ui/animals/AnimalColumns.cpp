/*
 * Builds the seven columns of the herd table. Each one is a TableColumn keyed by a text key, with
 * a lambda that turns a row into its cell text, and some set a cell kind and a colour function.
 * The lambdas hold the Tr pointer and the `today` and `farmName` callables, and run each time a
 * cell is asked for. Dates and farm names are therefore read when a cell is shown, not when the
 * list is built.
 */
#include "ui/animals/AnimalColumns.h"

#include "ui/animals/AnimalLook.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"
#include "ui/kit/Tr.h"

namespace hestal::ui {

namespace {
const QString kDash = QStringLiteral("—");
// Any empty value is shown as an em dash.
QString orDash(const QString &text)
{
    return text.isEmpty() ? kDash : text;
}
} // namespace

QList<TableColumn> animalColumns(const Tr &tr, std::function<QDate()> today,
                                 std::function<QString(const QString &farmId)> farmName)
{
    // The lambdas copy this pointer, so `tr` must outlive the returned columns.
    const Tr *t = &tr;
    auto animal = TableColumn::keyed("th_animal", [t](const Row &r) {
        const QString name = rowText(r, "name");
        return name.isEmpty() ? (*t)("no_name") : name;
    });
    auto tag =
        TableColumn::keyed("th_boucle", [](const Row &r) { return orDash(rowText(r, "boucle_number")); });
    tag.kind = CellKind::Mono;
    auto sex = TableColumn::keyed("th_sex", [t](const Row &r) { return sexLabel(*t, rowText(r, "sex")); });
    sex.kind = CellKind::Badge;
    // The theme is read each time the colour is asked for, so a theme switch recolours badges
    // without rebuilding the columns.
    sex.color = [](const Row &r) {
        return readableOn(sexColor(rowText(r, "sex")), Theme::current().surface);
    };
    auto breed = TableColumn::keyed("th_breed", [](const Row &r) { return orDash(rowText(r, "race")); });
    auto status =
        TableColumn::keyed("th_status", [t](const Row &r) { return statusLabel(*t, rowText(r, "status")); });
    status.kind = CellKind::Badge;
    status.color = [](const Row &r) {
        return readableOn(statusColor(rowText(r, "status")), Theme::current().surface);
    };
    // `today` is called for each cell, so ages follow the current date.
    auto age = TableColumn::keyed("cal_current_age", [t, today](const Row &r) {
        return ageText(*t, rowText(r, "birth_date"), today());
    });
    // `farmName` is called for each cell; an empty name shows as a dash.
    auto farm = TableColumn::keyed(
        "th_farm", [farmName](const Row &r) { return orDash(farmName(rowText(r, "elevage_id"))); });
    return {animal, tag, sex, breed, status, age, farm};
}

} // namespace hestal::ui
