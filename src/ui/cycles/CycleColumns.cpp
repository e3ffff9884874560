/*
 * Builds the cycles list's columns as text, colour and tooltip functions over a row's JSON fields,
 * in the order of the CycleColumn enum, which the row delegate uses to pick the cells it paints
 * itself. Columns that depend on the date read the clock through a captured pointer, so the clock
 * must outlive the returned columns.
 */
#include "ui/cycles/CycleColumns.h"

#include "core/util/Clock.h"
#include "ui/kit/DateFormats.h"
#include "ui/reproduction/CycleRules.h"

#include <QGuiApplication>
#include <QJsonArray>

namespace hestal::ui {

namespace {
const QString kDash = QStringLiteral("\u2014");

// A missing or non-string field gives an empty string; strings come back trimmed, so a name made
// only of spaces counts as empty.
QString str(const Row &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isString() ? v.toString().trimmed() : QString();
}
} // namespace

QList<TableColumn> cycleColumns(const Clock &clock)
{
    // The lambdas keep this address, not a copy, and call today() each time a cell is evaluated.
    const Clock *c = &clock;
    QList<TableColumn> cols;
    cols << TableColumn::fixed(QStringLiteral("Mère"), [](const Row &r) {
        const QString name = str(r, "animal_name");
        return name.isEmpty() ? kDash : name;
    });
    cols.last().toolTip = [](const Row &r) { return str(r, "boucle_number"); };

    cols << TableColumn::fixed(QStringLiteral("Statut"), [](const Row &r) {
        return cycles::isActive(r) ? QStringLiteral("Actif") : QStringLiteral("Inactif");
    });
    cols.last().kind = CellKind::Badge;
    cols.last().color = [](const Row &r) {
        return QColor(cycles::isActive(r) ? QStringLiteral("#16a34a") : QStringLiteral("#6b7280"));
    };

    cols << TableColumn::fixed(QStringLiteral("Vêlage"), [](const Row &r) {
        const QString date = DateFormats(QStringLiteral("fr")).shortDate(str(r, "calving_date"));
        // A French date keeps its reading order inside a right-to-left window.
        return QGuiApplication::layoutDirection() == Qt::RightToLeft && date != kDash
                   ? QStringLiteral("\u2066%1\u2069").arg(date)
                   : date;
    });

    cols << TableColumn::fixed(QStringLiteral("DIM"), [c](const Row &r) {
        const std::optional<qint64> d = cycles::daysInMilk(r, c->today());
        // e.g. 45 days gives "45j"; no value gives the dash.
        return d ? QStringLiteral("%1j").arg(*d) : kDash;
    });
    cols.last().color = [c](const Row &r) {
        const std::optional<qint64> d = cycles::daysInMilk(r, c->today());
        // An invalid colour leaves the cell without a colour of its own.
        return d ? daysInMilkColor(*d) : QColor();
    };

    cols << TableColumn::fixed(QStringLiteral("Type Vêlage"), [](const Row &r) {
        const QString label = shortCalvingType(str(r, "calving_type"));
        return label.isEmpty() ? kDash : label;
    });

    cols << TableColumn::fixed(QStringLiteral("Veau(x)"), [](const Row &r) {
        const QString first = str(r, "calf_name");
        if (first.isEmpty())
            return kDash;
        const QString second = str(r, "calf2_name");
        // is_twins may be stored as a number or as a boolean: toInt() gives 0 for a boolean and
        // toBool() gives false for a number, so each check covers one form. Twins without a second
        // name show only the first.
        const bool twins =
            r.value(QLatin1String("is_twins")).toInt() != 0 || r.value(QLatin1String("is_twins")).toBool();
        return twins && !second.isEmpty() ? QStringLiteral("%1 & %2").arg(first, second) : first;
    });
    cols.last().color = [](const Row &r) {
        // No calf gives no colour; otherwise "femelle" is pink and any other sex value, an empty
        // one included, is blue.
        if (str(r, "calf_name").isEmpty())
            return QColor();
        return QColor(str(r, "calf_sex") == QStringLiteral("femelle") ? QStringLiteral("#ec4899")
                                                                      : QStringLiteral("#3b82f6"));
    };

    cols << TableColumn::fixed(QStringLiteral("Inséminations / Alertes"), [c](const Row &r) {
        // Read by the delegate's painting and by tests: one "#k" per insemination, then the alert.
        QStringList parts;
        const QJsonArray list = r.value(QLatin1String("inseminations")).toArray();
        // e.g. three inseminations with a due planned IA give "#1 #2 #3 ⚡ IA prévue"; neither
        // gives an empty string. The delegate's paint and sizeHint detect the alert by this text's
        // ending.
        for (qsizetype k = 0; k < list.size(); ++k)
            parts << QStringLiteral("#%1").arg(k + 1);
        if (cycles::isPlannedIaDue(r, c->today()))
            parts << QStringLiteral("⚡ IA prévue");
        return parts.join(QLatin1Char(' '));
    });

    // The delete column has no text; the delegate draws its bin icon and the screen treats a click
    // here as a delete.
    cols << TableColumn::fixed(QString(), [](const Row &) { return QString(); });
    cols.last().toolTip = [](const Row &) { return QStringLiteral("Supprimer"); };
    return cols;
}

} // namespace hestal::ui
