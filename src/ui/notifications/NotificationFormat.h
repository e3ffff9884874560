#pragma once
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace hestal::ui {

class Tr;

namespace notif {
// "À l'instant", "Il y a {n} min", "Il y a {n}h", "Il y a {n}j", counts rounded down.
QString age(const QString &createdAt, const QDateTime &now, const Tr &tr);
// Icon colour of a type; unknown types look like reproduction alerts.
QString iconColor(const QString &type);
// What the stylesheet tells apart: "health", "info" or "reproduction" (unknown types).
QString kind(const QString &type);
// Icon file: warning triangle, heart, or bell.
QString icon(const QString &type);
// Card priority: health 3, reproduction 2, info 1, anything else 0.
int priority(const QString &type);
// The unread row to pop up next among `rows` (not in `shown`), by priority then newest; -1 for none.
int pickForCard(const QList<QJsonObject> &rows, const QStringList &shown);
// "99+" above 99, empty at 0.
QString badgeText(int count);
} // namespace notif

} // namespace hestal::ui
