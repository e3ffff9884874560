#pragma once
// Day counts and phases of a reproduction cycle that the cycle, animal and milk screens show.
// They only compute; the screens display the results. Records are the store's rows (a cycle view
// record carries its animal's inseminations, oldest first, under "inseminations").
#include "db/Database.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace hestal::cycles {

// Exactly "actif" or "ACTIVE".
bool isActive(const QJsonObject &cycle);

// ---- the active cycle of an animal (cycles tab) ----

struct Phase {
    int progress = 0; // percent
    QString label;
    QString color;
};

// Decided from the first "réussie" insemination with a date and its age, else from the
// cycle: initial, fresh (under 42 days after calving) or in reproduction.
Phase activeCyclePhase(const QJsonObject &cycle, qint64 nowMs);

struct ExpectedEvent {
    QString type;  // HEAT, PREGNANCY_CHECK, DRY_OFF, CALVING
    QString label; // "Chaleurs", "Diagnostic de Gestation", "Tarissement", "Vêlage Attendu"
    QDate date;
    qint64 daysUntil = 0; // 0 shows as "Auj."
};

// The next event expected from the latest insemination (none when there is none, when it
// failed, or when every candidate is past). Candidates are compared by calendar day with today
// in `zone`, so an event due today is still the next one all day long.
std::optional<ExpectedEvent> nextExpectedEvent(const QJsonObject &cycle, qint64 nowMs,
                                               const QTimeZone &zone = QTimeZone::systemTimeZone());

// ---- cycles list ----

// floor((now − (lactation_start, else calving_date)) / one day); nothing when both are missing.
std::optional<qint64> daysInMilk(const QJsonObject &cycle, qint64 nowMs);
// Colour of a DIM figure: red above 305, amber above 200, else green.
QString daysInMilkColor(qint64 dim);
// ceil((next_ia_date − now) / one day); nothing without a planned IA.
std::optional<qint64> daysUntilPlannedIa(const QJsonObject &cycle, qint64 nowMs);
// The planned IA is due from today up to seven days ahead.
bool isPlannedIaDue(const QJsonObject &cycle, qint64 nowMs);

// ---- milk board ----

// DIM from the latest calving among the animal's non-initial cycles with a calving date;
// known only from 0 to 305 days.
std::optional<qint64> lactationDaysInMilk(const Rows &cyclesOfAnimal, qint64 nowMs);

enum class LactationStage { Unknown, Early, Mid, Late };
LactationStage lactationStage(std::optional<qint64> dim);
// "unknown", "early", "mid", "late".
QString lactationStageName(LactationStage stage);
// Card colour of the stage.
QString lactationStageColor(LactationStage stage);

} // namespace hestal::cycles
