#pragma once
// Day counts and phases of a reproduction cycle that the cycle, animal and milk screens show.
// They only compute; the screens display the results. Records are the store's rows (a cycle view
// record carries its animal's inseminations, oldest first, under "inseminations"). Day counts
// run from stored calendar dates to `today`, the local calendar date (Clock::today()).
#include "core/db/Database.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace hestal::cycles {

// Days of gestation from an insemination to its expected calving when none is stored.
inline constexpr int kGestationDays = 280;

// Exactly "actif" or "ACTIVE".
bool isActive(const QJsonObject &cycle);
// An initial cycle has no calving behind it (is_initial_without_calving).
bool isInitial(const QJsonObject &cycle);

// The calving the cycle records. None for an initial cycle: onboarding keeps the insemination
// date of a pregnant or dry cow in its calving_date, and no calving happened on that day.
std::optional<QDate> recordedCalvingDate(const QJsonObject &cycle);

// An insemination's expected calving: its stored expected_calving_date, else its date + 280 days.
std::optional<QDate> expectedCalvingDate(const QJsonObject &insemination);
std::optional<QDate> expectedCalvingDate(const QString &storedExpected, const QString &date);

// The inseminations of this cycle out of the animal's list it carries, oldest first: those
// linked to it by cycle_id and those dated on or after its calving_date (the inseminations
// screen records them without a cycle). A cycle without calving date keeps them all.
QJsonArray cycleInseminations(const QJsonObject &cycle);

// The pregnancy the cycle is in: its latest "réussie" insemination with a date (the cycle
// dialog's "Gestante depuis").
std::optional<QJsonObject> currentPregnancy(const QJsonObject &cycle);

// ---- the active cycle of an animal (cycles tab) ----

// Where the active cycle stands; the window gives each phase its colour.
enum class CyclePhase {
    ImminentCalving,      // pregnant for 280 days or more
    DryOff,               // pregnant for 220 days or more
    PregnancyConfirmed,   // pregnant for 45 days or more
    PregnancyCheck,       // inseminated successfully, under 45 days
    ReadyForInsemination, // an initial cycle
    PostPartum,           // under 42 days after calving
    Breeding,             // any other cycle
};

struct Phase {
    int progress = 0; // percent
    CyclePhase kind = CyclePhase::Breeding;
    QString label;
};

// Decided from the cycle's current pregnancy and its age in days, else from the cycle:
// initial, fresh (under 42 days after calving) or in reproduction.
Phase activeCyclePhase(const QJsonObject &cycle, const QDate &today);

struct ExpectedEvent {
    QString type;  // HEAT, PREGNANCY_CHECK, DRY_OFF, CALVING
    QString label; // "Chaleurs", "Diagnostic de Gestation", "Tarissement", "Vêlage Attendu"
    QDate date;
    qint64 daysUntil = 0; // 0 shows as "Auj."
};

// The next event expected from the cycle's latest insemination (none when there is none, when
// it failed, or when every candidate is past): heat +21, check +45, dry-off +220 days and the
// expected calving. An event due today is still the next one all day long.
std::optional<ExpectedEvent> nextExpectedEvent(const QJsonObject &cycle, const QDate &today);

// ---- cycles list ----

// Days from lactation_start, else from the recorded calving, to today; nothing for an initial
// cycle or without either date.
std::optional<qint64> daysInMilk(const QJsonObject &cycle, const QDate &today);
// How far a lactation has run: overdue above 305 days, long above 200, else normal.
enum class DimBand { Normal, Long, Overdue };
DimBand daysInMilkBand(qint64 dim);
// Days from today to next_ia_date; nothing without a planned IA.
std::optional<qint64> daysUntilPlannedIa(const QJsonObject &cycle, const QDate &today);
// The planned IA is due from today up to seven days ahead.
bool isPlannedIaDue(const QJsonObject &cycle, const QDate &today);

// ---- milk board ----

// DIM from the latest calving among the animal's non-initial cycles with a calving date;
// known only from 0 to 305 days.
std::optional<qint64> lactationDaysInMilk(const Rows &cyclesOfAnimal, const QDate &today);

enum class LactationStage { Unknown, Early, Mid, Late };
LactationStage lactationStage(std::optional<qint64> dim);
// "unknown", "early", "mid", "late".
QString lactationStageName(LactationStage stage);

} // namespace hestal::cycles
