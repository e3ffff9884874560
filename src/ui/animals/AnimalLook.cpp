/*
 * Maps stored animal fields to what the herd screens display: status values to dictionary labels
 * and colours through one static table, sexes to labels and colours, a birth date to an age text,
 * and a row to a short label. Status lookups scan the table in order, and any value outside it
 * falls back to grey or to its raw display form.
 */
#include "ui/animals/AnimalLook.h"

#include "core/util/DayMath.h"
#include "core/util/DisplayFormat.h"
#include "ui/kit/Tr.h"

namespace hestal::ui {

const QList<AnimalStatus> &animalStatuses()
{
    // Built once, on the first call, and kept for the program's life, so findStatus can hand out
    // pointers into it. Lowercase cycle statuses and uppercase register statuses share the list;
    // matching is case-sensitive, so "pregnant" and "PREGNANT" get different keys and colours.
    static const QList<AnimalStatus> statuses = {
        {"calf", "status_calf", QColor(0xdb, 0x27, 0x77)},
        {"heifer", "status_heifer", QColor(0x93, 0x33, 0xea)},
        {"ready_for_breeding", "status_ready_for_breeding", QColor(0xea, 0x58, 0x0c)},
        {"breeding", "status_breeding", QColor(0x25, 0x63, 0xeb)},
        {"pending_gestation", "status_pending_gestation", QColor(0x08, 0x91, 0xb2)},
        {"pregnant", "status_pregnant", QColor(0x16, 0xa3, 0x4a)},
        {"postpartum", "status_postpartum", QColor(0xca, 0x8a, 0x04)},
        {"dry", "status_dry", QColor(0x52, 0x52, 0x52)},
        {"infertile", "status_infertile", QColor(0xdc, 0x26, 0x26)},
        {"repeat_breeder", "status_repeat_breeder", QColor(0xb9, 0x1c, 0x1c)},
        {"abortion", "status_abortion", QColor(0x99, 0x1b, 0x1b)},
        {"other", "status_other", QColor(0x6b, 0x72, 0x80)},
        {"ACTIVE", "animal_status_active", QColor(0x16, 0xa3, 0x4a)},
        {"PREGNANT", "animal_status_pregnant", QColor(0xca, 0x8a, 0x04)},
        {"DRY", "animal_status_dry", QColor(0x25, 0x63, 0xeb)},
        {"SICK", "animal_status_sick", QColor(0xdc, 0x26, 0x26)},
        {"DELETED", "animal_status_deleted", QColor(0x6b, 0x72, 0x80)},
    };
    return statuses;
}

namespace {
const AnimalStatus *findStatus(const QString &status)
{
    for (const AnimalStatus &s : animalStatuses())
        if (status == QLatin1String(s.value))
            return &s;
    return nullptr;
}
const QColor kGrey(0x6b, 0x72, 0x80);
} // namespace

QString statusLabel(const Tr &tr, const QString &status)
{
    const AnimalStatus *s = findStatus(status);
    // An unknown status still gets a readable label rather than an empty cell.
    return s ? tr(s->key) : formatDisplayValue(status);
}

QColor statusColor(const QString &status)
{
    const AnimalStatus *s = findStatus(status);
    return s ? s->color : kGrey;
}

QString sexLabel(const Tr &tr, const QString &sex)
{
    if (sex == kFemale)
        return QStringLiteral("♀ ") + tr("sex_female");
    if (sex == kMale)
        return QStringLiteral("♂ ") + tr("sex_male");
    return QStringLiteral("—");
}

QColor sexColor(const QString &sex)
{
    if (sex == kFemale)
        return {0xdb, 0x27, 0x77};
    if (sex == kMale)
        return {0x25, 0x63, 0xeb};
    return kGrey;
}

QString ageText(const Tr &tr, const QString &birthDate, const QDate &today)
{
    const std::optional<int> months = days::ageInMonths(birthDate, today);
    if (!months)
        return QStringLiteral("—");
    // Below two years the age stays in months; from 24 months on it is whole years by integer
    // division, so 35 months reads as 2 years.
    if (*months < 24)
        return QStringLiteral("%1 %2").arg(*months).arg(tr("month"));
    return QStringLiteral("%1 %2").arg(*months / 12).arg(tr("cal_years"));
}

QString rowText(const Row &row, const char *column)
{
    const QJsonValue v = row.value(QLatin1String(column));
    // Numbers are accepted as well: a numeric id 42 gives "42". Null, booleans, arrays and objects
    // all give an empty string.
    return v.isString() ? v.toString().trimmed() : (v.isDouble() ? QString::number(v.toDouble()) : QString());
}

QString animalLabel(const Row &animal, int idChars)
{
    if (const QString name = rowText(animal, "name"); !name.isEmpty())
        return name;
    if (const QString tag = rowText(animal, "boucle_number"); !tag.isEmpty())
        return tag;
    // With neither name nor tag, an id "a1b2c3d4e5f6" with the default of 8 gives "a1b2c3d4"; the
    // exit dialog asks for 12.
    return rowText(animal, "id").left(idChars);
}

} // namespace hestal::ui
