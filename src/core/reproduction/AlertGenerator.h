#pragma once
// The reproduction alert generator: derives the current alerts from the active cycles, the
// pending inseminations and the detected heats, and keeps the notifications table in step.
#include "core/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace hestal {

class Clock;
class Notifier;

struct AlertCandidate {
    QString id;
    QString type; // "reproduction_alert" or "heat_alert"
    QString title;
    QString message;
    QString animalId;
    QString animalName; // the stored name; empty is stored as NULL
    QString link;
};

namespace alerts {
// Name used in alert texts: the name, else "Boucle <tag>", else "Animal".
QString displayName(const QString &name, const QString &boucleNumber);
} // namespace alerts

// The alerts the stored records call for on `today` (the local calendar date), in rule order,
// de-duplicated by id; rows the server deleted raise none. A failing heat-event query only drops
// the heat alerts; other query failures propagate.
QList<AlertCandidate> computeAlertCandidates(Database &db, const QDate &today);

struct AlertSyncReport {
    QStringList insertedIds; // rows this run really inserted (and notified, when allowed)
    int removed = 0;         // stale unread rows deleted
    int candidates = 0;
    bool desktopNotifications = false;
};

// One generator run: inserts the new alerts (existing ids, read or not, are left untouched),
// deletes unread rows no rule raises any more, then shows one desktop notification per inserted
// row when the notifier is granted. `notifier` may be null (no desktop notifications).
AlertSyncReport syncNotificationsToDb(Database &db, const Clock &clock, Notifier *notifier);

} // namespace hestal
