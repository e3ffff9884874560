/*
 * Builds the column set of the inseminations table: each TableColumn maps a row to its text, and
 * some also give a colour, a detail line or a badge look. Row values are read by field name and
 * trimmed. Dates are taken from their first ten characters as ISO dates, and status values go
 * through inseminationState. Several columns capture tr and clock by reference, so both must
 * outlive the returned list. inseminationAge turns a date into today, yesterday or a count of
 * days, measured against the clock.
 */
#include "ui/inseminations/InseminationColumns.h"

#include "core/i18n/LanguageState.h"
#include "core/util/Clock.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/reproduction/InseminationRules.h"

#include <QTimeZone>

namespace hestal::ui {

namespace {
// Shown in place of a missing name, an invalid date or an empty method.
const QString kDash = QStringLiteral("\u2014");

QString str(const Row &r, const char *name)
{
    return r.value(QLatin1String(name)).toString().trimmed();
}

QDate dateOf(const Row &r, const char *name)
{
    // left(10) keeps only the date part, so a timestamp with a time after it still parses. Text
    // that cannot be parsed gives an invalid QDate, which callers check.
    return QDate::fromString(str(r, name).left(10), Qt::ISODate);
}

QString shortDate(const Tr &tr, const QDate &date)
{
    // Dates follow the current language's short format, with British order for English.
    return date.isValid()
               ? DateFormats(tr.language().language(), DateFormats::English::British).shortDate(date)
               : kDash;
}

InseminationState stateOf(const Row &r)
{
    return inseminationState(r.value(QLatin1String("status")));
}

// Words of a method outside the table, as the record screens show raw values.
QString displayValue(const QString &raw)
{
    QString out;
    bool start = true;
    for (QChar ch : QString(raw)
                        .replace(QLatin1Char('_'), QLatin1Char(' '))
                        .replace(QLatin1Char('-'), QLatin1Char(' '))
                        .simplified()) {
        // A character is capitalised when it starts the text or follows a non-alphanumeric one:
        // "embryo_transfer" → "Embryo Transfer". A blank value gives kDash.
        out += start && ch.isLetterOrNumber() ? ch.toUpper() : ch;
        start = !ch.isLetterOrNumber();
    }
    return out.isEmpty() ? kDash : out;
}
} // namespace

QString inseminationAge(const Tr &tr, const QDate &date, const Clock &clock)
{
    if (!date.isValid())
        return {};
    // Counts whole days since midnight UTC of the date, at 86,400,000 ms per day. A future date
    // makes ms negative, which falls into "today". For example, 36 hours after that midnight → 1
    // day → yesterday.
    const qint64 ms = clock.nowMs() - QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const qint64 days = ms < 0 ? -1 : ms / 86'400'000;
    if (days < 1)
        return tr("insem_today");
    if (days == 1)
        return tr("insem_yesterday");
    return tr.count(days, "insem_days_ago");
}

QList<TableColumn> inseminationColumns(const Tr &tr, const Clock &clock)
{
    QList<TableColumn> c;
    TableColumn number = TableColumn::fixed(QStringLiteral("#"), [](const Row &r) {
        return QStringLiteral("#%1").arg(r.value(QLatin1String(kNumberField)).toInteger());
    });
    number.color = [](const Row &r) {
        const qint64 i = r.value(QLatin1String(kNumberField)).toInteger();
        const Palette &p = Theme::current();
        // Rank 1 uses successInk, any other rank up to 3 uses pendingInk, and ranks above 3 use
        // failureInk.
        return i == 1 ? p.successInk : i <= 3 ? p.pendingInk : p.failureInk;
    };
    c << number;
    TableColumn animal = TableColumn::keyed("th_animal", [](const Row &r) {
        const QString name = str(r, "animal_name");
        return name.isEmpty() ? kDash : name;
    });
    animal.detail = [](const Row &r) { return str(r, "boucle_number"); };
    c << animal;
    TableColumn method = TableColumn::keyed("th_method", [&tr](const Row &r) {
        const QString type = str(r, "type");
        // The two stored method values get translated names; any other value is shown through
        // displayValue.
        if (type == QLatin1String("artificielle"))
            return tr("insem_method_ai");
        if (type == QLatin1String("naturelle"))
            return tr("insem_method_natural");
        return displayValue(type);
    });
    method.kind = CellKind::Badge;
    method.color = [](const Row &) { return Theme::current().accentInk; };
    c << method;
    c << TableColumn::keyed("th_date", [&tr, &clock](const Row &r) {
        const QDate d = dateOf(r, "date");
        return d.isValid() ? QStringLiteral("%1 (%2)").arg(shortDate(tr, d), inseminationAge(tr, d, clock))
                           : kDash;
    });
    c << TableColumn::keyed("th_bull", [](const Row &r) {
        const QString bull = str(r, "bull_reference");
        return bull.isEmpty() ? QString() : QStringLiteral("🐂 %1").arg(bull);
    });
    c << TableColumn::keyed("th_tech", [](const Row &r) {
        const QString tech = str(r, "technician");
        return tech.isEmpty() ? QString() : QStringLiteral("👨‍⚕️ %1").arg(tech);
    });
    TableColumn calving = TableColumn::keyed("th_calving", [&tr](const Row &r) {
        const QDate d = dateOf(r, "expected_calving_date");
        // A row with no valid expected calving date also gets an empty cell.
        if (stateOf(r) == InseminationState::Failed || !d.isValid())
            return QString();
        return QStringLiteral("🐣 %1 %2").arg(tr("insem_calving_preview"), shortDate(tr, d));
    });
    calving.color = [](const Row &r) {
        // Only a successful insemination shows its calving date in accentInk; the others are
        // muted.
        return stateOf(r) == InseminationState::Success ? Theme::current().accentInk : Theme::current().muted;
    };
    c << calving;
    TableColumn status = TableColumn::keyed("th_status", [&tr](const Row &r) {
        switch (stateOf(r)) {
        case InseminationState::Success:
            return tr("insem_status_success");
        case InseminationState::Failed:
            return tr("insem_status_failed");
        case InseminationState::Pending:
            break;
        }
        return tr("insem_status_pending");
    });
    status.kind = CellKind::Badge;
    status.color = [](const Row &r) {
        const Palette &p = Theme::current();
        switch (stateOf(r)) {
        case InseminationState::Success:
            return p.successInk;
        case InseminationState::Failed:
            return p.failureInk;
        case InseminationState::Pending:
            break;
        }
        return p.pendingInk;
    };
    c << status;
    TableColumn result = TableColumn::keyed("th_result", [&tr](const Row &r) {
        // The cell has text only while the status awaits a diagnosis. The screen opens the
        // diagnosis dialog on clicks in this column.
        return awaitsDiagnosis(r.value(QLatin1String("status"))) ? tr("insem_btn_result") : QString();
    });
    result.color = [](const Row &) { return Theme::current().accentInk; };
    c << result;
    c << TableColumn::buttons(
        QString(), {{QStringLiteral("delete"), QStringLiteral("trash"), tr("insem_delete_title"), true}});
    return c;
}

} // namespace hestal::ui
