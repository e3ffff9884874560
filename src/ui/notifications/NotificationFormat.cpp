/*
 * Turns a notification row's type and timestamps into its display strings, colours, icon names and
 * rank, and chooses the row the pop-up card shows.
 */
#include "ui/notifications/NotificationFormat.h"

#include "ui/kit/Tr.h"

namespace hestal::ui::notif {

namespace {
QDateTime parse(const QString &stamp)
{
    // A stamp that fails with milliseconds is tried again without them; a stamp that fails both
    // times comes back as an invalid date.
    QDateTime t = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(stamp, Qt::ISODate);
    return t;
}
} // namespace

QString age(const QString &createdAt, const QDateTime &now, const Tr &tr)
{
    const QDateTime t = parse(createdAt);
    // An unreadable or future stamp counts as 0 seconds and reads as "now"; 7300 seconds gives
    // 7300/3600 = 2 under notif_ago_h.
    const qint64 seconds = t.isValid() ? qMax<qint64>(0, t.secsTo(now)) : 0;
    auto with = [&](const char *key, qint64 n) { return tr.count(n, key); };
    if (seconds < 60)
        return tr("notif_ago_now");
    if (seconds < 3600)
        return with("notif_ago_min", seconds / 60);
    if (seconds < 86400)
        return with("notif_ago_h", seconds / 3600);
    return with("notif_ago_d", seconds / 86400);
}

QString iconColor(const QString &type)
{
    if (type == QLatin1String("health_alert"))
        return QStringLiteral("#ef4444");
    if (type == QLatin1String("info"))
        return QStringLiteral("#3b82f6");
    return QStringLiteral("#f59e0b");
}

QString kind(const QString &type)
{
    if (type == QLatin1String("health_alert"))
        return QStringLiteral("health");
    if (type == QLatin1String("info"))
        return QStringLiteral("info");
    return QStringLiteral("reproduction");
}

QString icon(const QString &type)
{
    if (type == QLatin1String("reproduction_alert"))
        return QStringLiteral("alert");
    if (type == QLatin1String("health_alert"))
        return QStringLiteral("heart");
    return QStringLiteral("bell");
}

// The rank pickForCard compares: health 3, reproduction 2, info 1, anything else 0.
int priority(const QString &type)
{
    if (type == QLatin1String("health_alert"))
        return 3;
    if (type == QLatin1String("reproduction_alert"))
        return 2;
    if (type == QLatin1String("info"))
        return 1;
    return 0;
}

int pickForCard(const QList<QJsonObject> &rows, const QStringList &shown)
{
    int best = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject &r = rows[i];
        // A row with no "read" field reads as 0 and so counts as unread; read rows and ids already
        // shown are skipped.
        if (r.value(QLatin1String("read")).toInt() != 0 ||
            shown.contains(r.value(QLatin1String("id")).toString()))
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const QJsonObject &b = rows[best];
        const int pr = priority(r.value(QLatin1String("type")).toString());
        const int pb = priority(b.value(QLatin1String("type")).toString());
        // A higher rank wins; on equal rank the later created_at wins, and on an exact tie the
        // earlier row in the list is kept. The result is -1 when no row qualifies.
        if (pr > pb || (pr == pb && parse(r.value(QLatin1String("created_at")).toString()) >
                                        parse(b.value(QLatin1String("created_at")).toString())))
            best = i;
    }
    return best;
}

QString badgeText(int count)
{
    // Zero or a negative count gives an empty text; 150 gives "99+".
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace hestal::ui::notif
