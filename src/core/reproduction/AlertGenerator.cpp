/*
 * Turns the farm's database rows into alert candidates and stores them as notifications. Three
 * queries (active reproduction cycles, pending inseminations, detected heat events) each produce
 * zero or more alerts per row. Each alert id is a kind prefix plus the row id, and later
 * duplicates are dropped. syncNotificationsToDb stores the new alerts and deletes unread
 * notifications that are no longer produced, both in one transaction. It then shows desktop
 * pop-ups only for rows it really inserted, and only when the notifier grants permission.
 */
#include "core/reproduction/AlertGenerator.h"

#include "core/db/SqlRows.h"
#include "core/platform/Notifier.h"
#include "core/util/Clock.h"
#include "core/util/DayMath.h"
#include "core/util/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>

namespace hestal {

namespace {

const QString kReproduction = QStringLiteral("reproduction_alert");
const QString kHeat = QStringLiteral("heat_alert");
const QString kLinkInseminations = QStringLiteral("/inseminations");
const QString kLinkCycles = QStringLiteral("/cycles");
const QString kLinkHeat = QStringLiteral("/heat-detection");

// All thresholds are days. A next insemination counts when it is 0–7 days ahead, and an imminent
// calving when it is 0–30 days ahead.
constexpr int kPlannedIaHorizonDays = 7;
// The fresh-over window runs from day 42 to day 119 after calving, the pregnancy-check window from
// day 45 to day 75 inclusive, and the dry-off advice starts at day 220 with no end.
constexpr int kFreshOverFromDays = 42;
constexpr int kFreshOverUntilDays = 120; // exclusive
constexpr int kCheckWindowFromDays = 45;
constexpr int kCheckWindowToDays = 75;
constexpr int kDryOffFromDays = 220;
constexpr int kGestationDays = 280;
constexpr int kImminentCalvingDays = 30;
constexpr int kDiagnosisDueDays = 45;

// The animal columns every source query ends with: id, name, ear tag.
struct Animal {
    // Taken raw from the row; an empty name is kept empty here and only the display name replaces
    // it.
    QString id, name, boucle;
};

Animal animalAt(const Statement &row, int first)
{
    // first is the index of the first of the three trailing animal columns: 4 for cycles and heat
    // events, 3 for inseminations.
    return {sqlrows::text(row, first), sqlrows::text(row, first + 1), sqlrows::text(row, first + 2)};
}

struct Builder {
    // Holds references to the caller's list and animal, so a Builder must not outlive either; each
    // caller keeps it local.
    QList<AlertCandidate> &out;
    const Animal &animal;
    QString name;

    Builder(QList<AlertCandidate> &out, const Animal &animal)
        : out(out), animal(animal), name(alerts::displayName(animal.name, animal.boucle))
    {
    }

    void add(const QString &id, const QString &type, const QString &title, const QString &message,
             const QString &link)
    {
        // The stored animal name is the raw name, not the display name, so an unnamed animal is
        // later saved with a NULL name.
        out.append(AlertCandidate{id, type, title, message, animal.id, animal.name, link});
    }
};

// "Vêlage prévu dans {n} jour{s} ({date})": the plural whenever n ≠ 1 (so 0 jours).
QString calvingMessage(qint64 n, const QDate &date)
{
    // n = 1 gives "1 jour", while n = 0 and n = 12 give "jours".
    return QStringLiteral("Vêlage prévu dans %1 jour%2 (%3)")
        .arg(n)
        .arg(n != 1 ? QStringLiteral("s") : QString())
        .arg(days::frenchDate(date));
}

// Columns: id, calving_date, next_ia_date, is_initial_without_calving, then the animal.
void cycleAlerts(QList<AlertCandidate> &out, const Statement &row, const QDate &today)
{
    const Animal animal = animalAt(row, 4);
    Builder b(out, animal);
    const QString id = sqlrows::text(row, 0);

    if (const auto planned = days::storedDay(sqlrows::text(row, 2))) {
        const qint64 until = today.daysTo(*planned);
        // Unlike calvingMessage, the plural here needs until > 1, so both 0 and 1 read "jour";
        // with 3 days ahead the message says "3 jours".
        if (until >= 0 && until <= kPlannedIaHorizonDays)
            b.add(QStringLiteral("next-ia-") + id, kReproduction, QStringLiteral("IA prévue pour ") + b.name,
                  QStringLiteral("Insémination planifiée dans %1 jour%2 (%3)")
                      .arg(until)
                      .arg(until > 1 ? QStringLiteral("s") : QString())
                      .arg(days::frenchDate(*planned)),
                  kLinkInseminations);
    }

    const auto calving = days::storedDay(sqlrows::text(row, 1));
    // Without a calving date only the next-insemination alert can be raised.
    if (!calving)
        return;
    if (!sqlrows::truthy(row, 3)) {
        const qint64 since = calving->daysTo(today);
        // The windows overlap. Example: since = 50 adds both fresh-over and diag, since = 100 adds
        // fresh-over only, and since = 230 adds dry only.
        if (since >= kFreshOverFromDays && since < kFreshOverUntilDays)
            b.add(QStringLiteral("fresh-over-") + id, kReproduction,
                  b.name + QStringLiteral(" — Fenêtre d'IA ouverte"),
                  QStringLiteral(
                      "%1 jours post-vêlage. La période fresh est terminée, planifiez l'insémination.")
                      .arg(since),
                  kLinkInseminations);
        if (since >= kCheckWindowFromDays && since <= kCheckWindowToDays)
            b.add(
                QStringLiteral("diag-") + id, kReproduction,
                b.name + QStringLiteral(" — Vérification de gestation"),
                QStringLiteral("%1 jours post-vêlage. Contrôle de la gestation recommandé (fenêtre 45–75 j).")
                    .arg(since),
                kLinkCycles);
        if (since >= kDryOffFromDays)
            b.add(QStringLiteral("dry-") + id, kReproduction,
                  b.name + QStringLiteral(" — Tarissement recommandé"),
                  QStringLiteral("%1 jours post-vêlage. La vache devrait passer au tarissement.").arg(since),
                  kLinkCycles);
    } else {
        // Onboarding keeps the insemination date of a pregnant or dry cow in calving_date.
        const QDate due = calving->addDays(kGestationDays);
        const qint64 until = today.daysTo(due);
        // Example: a stored date 260 days ago gives a due date 20 days ahead, within 30, so
        // "Vêlage imminent" is added. At 281 days ago, until is −1 and nothing is added.
        if (until >= 0 && until <= kImminentCalvingDays)
            b.add(QStringLiteral("calving-") + id, kReproduction,
                  b.name + QStringLiteral(" — Vêlage imminent"), calvingMessage(until, due), kLinkCycles);
    }
}

// Columns: id, date, expected_calving_date, then the animal.
void inseminationAlerts(QList<AlertCandidate> &out, const Statement &row, const QDate &today)
{
    const Animal animal = animalAt(row, 3);
    Builder b(out, animal);
    const QString id = sqlrows::text(row, 0);
    if (const auto day = days::storedDay(sqlrows::text(row, 1))) {
        const qint64 since = day->daysTo(today);
        // There is no upper bound, so a pending insemination keeps this alert every run from day
        // 45 onward.
        if (since >= kDiagnosisDueDays)
            b.add(QStringLiteral("diag-insem-") + id, kReproduction,
                  b.name + QStringLiteral(" — Diagnostic de gestation requis"),
                  QStringLiteral(
                      "IA réalisée il y a %1 jours. Effectuez une échographie pour confirmer la gestation.")
                      .arg(since),
                  kLinkCycles);
    }
    if (const auto expected = days::storedDay(sqlrows::text(row, 2))) {
        const qint64 until = today.daysTo(*expected);
        if (until >= 0 && until <= kImminentCalvingDays)
            b.add(QStringLiteral("calving-insem-") + id, kReproduction,
                  b.name + QStringLiteral(" — Vêlage imminent"), calvingMessage(until, *expected),
                  kLinkCycles);
    }
}

// Half-way cases go up, as the percentage and ΔT are rounded everywhere a score is shown.
qint64 roundHalfUp(double v)
{
    // Example: 84.5 rounds to 85 and −2.5 rounds to −2.
    return qint64(std::floor(v + 0.5));
}

// Columns: id, heat_score, delta_t, confidence, then the animal.
void heatAlert(QList<AlertCandidate> &out, const Statement &row)
{
    const Animal animal = animalAt(row, 4);
    Builder b(out, animal);
    const double score = sqlrows::real(row, 1);
    QString deltaPart;
    // ΔT is left out of the message when NULL; otherwise it is rounded to one decimal, e.g. 1.25 →
    // 12.5 → 13 → "1.3".
    if (!sqlrows::isNull(row, 2))
        deltaPart = QStringLiteral(" ΔT: +%1°C")
                        .arg(QString::number(double(roundHalfUp(sqlrows::real(row, 2) * 10)) / 10, 'f', 1));
    // The score is a fraction shown as a percentage: 0.87 gives "87%".
    b.add(QStringLiteral("heat-") + sqlrows::text(row, 0), kHeat,
          b.name + QStringLiteral(" — Chaleur détectée (HS: %1%)").arg(roundHalfUp(score * 100)),
          QStringLiteral("Score de chaleur élevé.%1 Confiance: %2. Vérifiez l'animal.")
              .arg(deltaPart, sqlrows::text(row, 3)),
          kLinkHeat);
}

bool desktopNotificationsGranted(Notifier *notifier)
{
    // No notifier means no pop-ups.
    if (!notifier)
        return false;
    try {
        // The platform is asked only when permission is not already granted.
        return notifier->isPermissionGranted() ||
               notifier->requestPermission() == NotificationPermission::Granted;
    } catch (...) {
        return false; // no desktop notifications this run; the table is still right
    }
}

} // namespace

namespace alerts {

QString displayName(const QString &name, const QString &boucleNumber)
{
    // Example: no name and tag "123" gives "Boucle 123"; neither gives "Animal".
    if (!name.isEmpty())
        return name;
    if (!boucleNumber.isEmpty())
        return QStringLiteral("Boucle ") + boucleNumber;
    return QStringLiteral("Animal");
}

} // namespace alerts

QList<AlertCandidate> computeAlertCandidates(Database &db, const QDate &today)
{
    QList<AlertCandidate> all;
    // Animals that have left the herd (sortie set) or are deleted are excluded, as are deleted
    // cycles.
    sqlrows::forEach(
        db,
        QStringLiteral("SELECT rc.id, rc.calving_date, rc.next_ia_date, rc.is_initial_without_calving, "
                       "rc.animal_id, a.name, a.boucle_number FROM reproduction_cycles rc "
                       "JOIN animals a ON a.id = rc.animal_id WHERE rc.status IN ('actif', 'ACTIVE') "
                       "AND (a.sortie IS NULL OR a.sortie = '') AND rc.deleted_at IS NULL "
                       "AND a.deleted_at IS NULL"),
        {}, [&](const Statement &row) { cycleAlerts(all, row, today); });

    // Only pending inseminations ('en_attente') count, so recorded outcomes stop their alerts.
    sqlrows::forEach(
        db,
        QStringLiteral("SELECT i.id, i.date, i.expected_calving_date, i.animal_id, a.name, "
                       "a.boucle_number FROM inseminations i JOIN animals a ON a.id = i.animal_id "
                       "WHERE i.status = 'en_attente' AND (a.sortie IS NULL OR a.sortie = '') "
                       "AND i.deleted_at IS NULL AND a.deleted_at IS NULL"),
        {}, [&](const Statement &row) { inseminationAlerts(all, row, today); });

    // Heat alerts go last, so a failing query leaves everything else in place.
    const qsizetype beforeHeat = all.size();
    try {
        // With the LEFT JOIN, an event whose animal row is absent reads a NULL deleted_at and
        // still passes the filter.
        sqlrows::forEach(
            db,
            QStringLiteral("SELECT he.id, he.heat_score, he.delta_t, he.confidence, he.animal_id, "
                           "a.name, a.boucle_number FROM heat_events he "
                           "LEFT JOIN animals a ON a.id = he.animal_id WHERE he.status = 'DETECTED' "
                           "AND a.deleted_at IS NULL"),
            {}, [&](const Statement &row) { heatAlert(all, row); });
    } catch (const Error &) {
        // A database without the heat tables still gets its reproduction alerts.
        all.resize(beforeHeat);
    }

    QList<AlertCandidate> unique;
    unique.reserve(all.size());
    QSet<QString> seen;
    // The first candidate with a given id wins, in query order: cycles, then inseminations, then
    // heat.
    for (AlertCandidate &c : all) {
        if (seen.contains(c.id))
            continue;
        seen.insert(c.id);
        unique.append(std::move(c));
    }
    return unique;
}

AlertSyncReport syncNotificationsToDb(Database &db, const Clock &clock, Notifier *notifier)
{
    AlertSyncReport report;
    const QList<AlertCandidate> candidates = computeAlertCandidates(db, clock.today());
    // Counts candidates after duplicates are removed.
    report.candidates = int(candidates.size());
    // Every row inserted in one run shares this timestamp.
    const QString createdAt = clock.nowIso();

    QList<const AlertCandidate *> inserted;
    QJsonArray keep;
    // One transaction for the whole run: one sync to disk instead of one per alert, and the
    // notifications below are shown only for rows that were really committed.
    db.transaction([&] {
        // Most alerts of a run are already stored; only the others are worth an INSERT.
        QSet<QString> stored;
        // Read and unread rows alike, so a notification the user has read is never inserted again.
        sqlrows::forEach(db, QStringLiteral("SELECT id FROM notifications"), {},
                         [&](const Statement &row) { stored.insert(sqlrows::text(row, 0)); });
        for (const AlertCandidate &c : candidates) {
            // Every candidate is kept, stored or new, so the DELETE below spares all of them.
            keep.append(c.id);
            if (stored.contains(c.id))
                continue;
            // OR IGNORE leaves rowsAffected at 0 for an id that already exists, and such a row is
            // never counted as inserted.
            const auto result = db.execute(
                QStringLiteral(
                    "INSERT OR IGNORE INTO notifications (id, type, title, message, animal_id, animal_name, "
                    "link, read, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8)"),
                {c.id, c.type, c.title, c.message, c.animalId.isEmpty() ? QVariant() : QVariant(c.animalId),
                 c.animalName.isEmpty() ? QVariant() : QVariant(c.animalName), c.link, createdAt});
            if (result.rowsAffected > 0)
                inserted.append(&c);
        }
        // The kept ids travel as one JSON array: no limit on the number of bound parameters.
        report.removed =
            int(db.execute(QStringLiteral("DELETE FROM notifications WHERE read = 0 AND id NOT IN "
                                          "(SELECT value FROM json_each(?1))"),
                           {QString::fromUtf8(QJsonDocument(keep).toJson(QJsonDocument::Compact))})
                    .rowsAffected);
    });

    for (const AlertCandidate *c : std::as_const(inserted))
        report.insertedIds << c->id;
    // No new rows means the notifier is not even asked for permission.
    if (inserted.isEmpty())
        return report;
    report.desktopNotifications = desktopNotificationsGranted(notifier);
    if (!report.desktopNotifications)
        return report;
    try {
        // Pop-ups follow insertion order; a throw stops the rest but leaves the report unchanged.
        for (const AlertCandidate *c : std::as_const(inserted))
            notifier->show(c->title, c->message);
    } catch (...) {
        // A platform failure only costs the remaining pop-ups of this run.
    }
    return report;
}

} // namespace hestal
