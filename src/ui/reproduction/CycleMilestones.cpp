/*
 * Builds the dated milestones of one cycle row. The add lambda drops entries without a valid date
 * and marks as completed those dated on or before today. A first loop adds every insemination, and
 * a second adds the diagnosis, dry-off and expected calving that follow each successful one. Only
 * when no insemination succeeded is the planned next insemination added. The list is then sorted
 * by date, and the first milestone not yet completed is flagged as next.
 */
#include "ui/reproduction/CycleMilestones.h"

#include "core/reproduction/CycleRules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace hestal::ui {

namespace {
QString str(const QJsonObject &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isString() ? v.toString().trimmed() : QString();
}

const QString kSuccess = QStringLiteral("réussie");
const QString kFailed = QStringLiteral("échouée");
} // namespace

QDate recordDate(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    const QString text = value.toString().trimmed();
    // Only the first 10 characters are parsed, so a longer ISO timestamp yields its date part; any
    // value that is not a string is invalid.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

QDate expectedCalving(const QJsonObject &insemination)
{
    // When the core rule returns no date, this gives an invalid QDate, which add() later drops.
    return cycles::expectedCalvingDate(insemination).value_or(QDate());
}

QList<Milestone> cycleMilestones(const Row &cycle, const QDate &today)
{
    QList<Milestone> out;
    const auto add = [&](const QString &label, const QDate &date, const QString &detail, const char *color) {
        if (date.isValid())
            out.append({label, date, detail, QLatin1String(color), date <= today, false});
    };

    const QString calvingType = str(cycle, "calving_type");
    add(QStringLiteral("Vêlage"), recordDate(cycle.value(QLatin1String("calving_date"))),
        calvingType.isEmpty() ? QString() : QStringLiteral("(%1)").arg(calvingType), "#00966D");

    const QJsonArray inseminations = cycle.value(QLatin1String("inseminations")).toArray();
    bool anySuccess = false;
    for (qsizetype k = 0; k < inseminations.size(); ++k) {
        const QJsonObject ins = inseminations.at(k).toObject();
        const QString status = str(ins, "status");
        // The colour depends on the status: one for success, one for failure and one for any other
        // status.
        const char *color = status == kSuccess ? "#16a34a" : status == kFailed ? "#dc2626" : "#3b82f6";
        add(QStringLiteral("IA #%1").arg(k + 1), recordDate(ins.value(QLatin1String("date"))), status, color);
    }
    for (const QJsonValue &v : inseminations) {
        const QJsonObject ins = v.toObject();
        if (str(ins, "status") != kSuccess)
            continue;
        // This is set even when the insemination has no valid date, which still suppresses the
        // planned next insemination.
        anySuccess = true;
        const QDate date = recordDate(ins.value(QLatin1String("date")));
        if (!date.isValid())
            continue;
        // For example, a success dated on day D adds a diagnosis on D+35 and a dry-off on D+220.
        add(QStringLiteral("Diagnostic"), date.addDays(kDiagnosisDays), QStringLiteral("Gestation confirmée"),
            "#a855f7");
        add(QStringLiteral("Tarissement"), date.addDays(kDryOffDays), QStringLiteral("~60j avant vêlage"),
            "#f59e0b");
        const QDate calving = expectedCalving(ins);
        // The detail gives the number of days from the insemination to the expected calving.
        add(QStringLiteral("Vêlage Prévu"), calving, QStringLiteral("%1 jours").arg(date.daysTo(calving)),
            "#00966D");
    }
    if (!anySuccess) {
        const QDate planned = recordDate(cycle.value(QLatin1String("next_ia_date")));
        if (planned.isValid())
            out.append({QStringLiteral("Prochaine IA"), planned, QStringLiteral("Prévue"),
                        QStringLiteral("#f43f5e"), false, false});
    }

    // stable_sort keeps milestones that share a date in the order they were built.
    std::stable_sort(out.begin(), out.end(),
                     [](const Milestone &a, const Milestone &b) { return a.date < b.date; });
    // If every milestone is completed, none is flagged as next.
    for (Milestone &m : out)
        if (!m.completed) {
            m.next = true;
            break;
        }
    return out;
}

} // namespace hestal::ui
