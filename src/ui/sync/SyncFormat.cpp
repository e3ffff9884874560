/*
 * Turns change-log and conflict fields into display text and colours for the sync screen. Stamps
 * become a localized day, month and time; operations become translated labels and status colours;
 * errors fill the error cell; entity types get labels and icons. Each function falls back to the
 * raw value, an empty colour or a generic icon for input it does not know, so unexpected data
 * still shows something.
 */
#include "ui/sync/SyncFormat.h"

#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace hestal::ui::syncfmt {

QString dateTime(const QString &stamp, const QString &language)
{
    QDateTime t = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!t.isValid()) {
        // The change log's "yyyy-MM-dd HH:mm:ss" form carries no zone. It is marked UTC here so
        // that toLocalTime below shifts it to the user's clock.
        t = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        t.setTimeZone(QTimeZone::utc());
    }
    // A stamp neither format can read is shown exactly as stored.
    if (!t.isValid())
        return stamp;
    // Only "ar" selects the Arabic–Algeria locale; every other language code falls to French.
    const QLocale locale = language == QLatin1String("ar") ? QLocale(QLocale::Arabic, QLocale::Algeria)
                                                           : QLocale(QLocale::French, QLocale::France);
    return locale.toString(t.toLocalTime(), QStringLiteral("dd MMM HH:mm"));
}

QString operationLabel(const QString &operation, const Tr &tr)
{
    if (operation == QLatin1String("CREATE"))
        return tr("syncscreen_op_create");
    if (operation == QLatin1String("UPDATE"))
        return tr("syncscreen_op_update");
    if (operation == QLatin1String("DELETE"))
        return tr("syncscreen_op_delete");
    // Unknown operation names pass through untranslated.
    return operation;
}

QString operationColor(const QString &operation)
{
    if (operation == QLatin1String("CREATE"))
        return QString::fromLatin1(colors::success);
    if (operation == QLatin1String("UPDATE"))
        return QString::fromLatin1(colors::pending);
    if (operation == QLatin1String("DELETE"))
        return QString::fromLatin1(colors::failure);
    // An empty string gives an invalid QColor for callers that build one from it.
    return {};
}

QString errorCell(const std::optional<Error> &error, const Tr &tr)
{
    if (!error)
        return QStringLiteral("—");
    // Network failures get one fixed translated text instead of their message.
    if (error->isNetworkFailure())
        return tr("syncscreen_error_offline");
    return QStringLiteral("⚠ ") + error->message();
}

QString entityLabel(const QString &entityType, const Tr &tr)
{
    static const QStringList known = {QStringLiteral("elevage"),         QStringLiteral("animal"),
                                      QStringLiteral("cycle"),           QStringLiteral("insemination"),
                                      QStringLiteral("milk_production"), QStringLiteral("sante")};
    // Only these types have translation keys. For example, "animal" looks up
    // "syncscreen_entity_animal", while an unlisted "foo" is shown as "foo".
    if (!known.contains(entityType))
        return entityType;
    return tr(QString(QStringLiteral("syncscreen_entity_") + entityType));
}

QString entityIcon(const QString &entityType)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("elevage"), QStringLiteral("🏠")},
        {QStringLiteral("animal"), QStringLiteral("🐄")},
        {QStringLiteral("cycle"), QStringLiteral("🔄")},
        {QStringLiteral("insemination"), QStringLiteral("💉")},
        {QStringLiteral("milk_production"), QStringLiteral("🥛")},
        {QStringLiteral("sante"), QStringLiteral("🩺")},
    };
    // Types without an entry get the generic document icon.
    return icons.value(entityType, QStringLiteral("📄"));
}

} // namespace hestal::ui::syncfmt
