/*
 * Pure computations over store rows and QDate values that derive a cycle's phase, its next
 * expected event and its days in milk. cycleInseminations is the filter that currentPregnancy and
 * nextExpectedEvent, and through currentPregnancy activeCyclePhase, apply to a cycle's
 * insemination list. isInitial blocks recordedCalvingDate, so initial cycles never yield a
 * calving-based day count. Day counts use QDate::daysTo and are negative for future dates.
 */
#include "core/reproduction/CycleRules.h"

#include "core/db/RecordStore.h"
#include "core/util/DayMath.h"

#include <QJsonArray>

namespace hestal::cycles {

namespace {

// A missing or non-string value gives an empty string.
QString str(const QJsonObject &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

std::optional<QDate> storedDate(const QJsonObject &row, const char *key)
{
    return days::storedDay(str(row, key));
}

// Fresh period after calving is 42 days; lactations longer than 305 days are treated as unknown on
// the milk board.
constexpr int kFreshDays = 42;
constexpr qint64 kMaxLactationDays = 305;

} // namespace

// Case-sensitive: "Actif" is not active.
bool isActive(const QJsonObject &cycle)
{
    const QString s = str(cycle, "status");
    return s == QLatin1String("actif") || s == QLatin1String("ACTIVE");
}

bool isInitial(const QJsonObject &cycle)
{
    return store::truthy(cycle.value(QLatin1String("is_initial_without_calving")));
}

std::optional<QDate> recordedCalvingDate(const QJsonObject &cycle)
{
    if (isInitial(cycle))
        return std::nullopt;
    return storedDate(cycle, "calving_date");
}

// A stored expected date wins even when it is earlier than the insemination. Otherwise day D gives
// D+280, and if both dates are unreadable the result is none.
std::optional<QDate> expectedCalvingDate(const QString &storedExpected, const QString &date)
{
    if (const auto stored = days::storedDay(storedExpected))
        return stored;
    if (const auto day = days::storedDay(date))
        return day->addDays(kGestationDays);
    return std::nullopt;
}

std::optional<QDate> expectedCalvingDate(const QJsonObject &insemination)
{
    return expectedCalvingDate(str(insemination, "expected_calving_date"), str(insemination, "date"));
}

// Without a readable calving date, the whole list is returned. Otherwise an insemination is kept
// if it is linked by cycle_id (only when the cycle has an id) or dated on or after the calving. A
// linked one dated before the calving still counts, and an undated one counts only through the
// link.
QJsonArray cycleInseminations(const QJsonObject &cycle)
{
    const QJsonArray all = cycle.value(QLatin1String("inseminations")).toArray();
    const QString id = str(cycle, "id");
    const auto since = storedDate(cycle, "calving_date");
    if (!since)
        return all;
    QJsonArray mine;
    for (const QJsonValue &v : all) {
        const QJsonObject ins = v.toObject();
        const auto date = storedDate(ins, "date");
        if ((!id.isEmpty() && str(ins, "cycle_id") == id) || (date && *date >= *since))
            mine.append(ins);
    }
    return mine;
}

// Only the exact, case-sensitive "réussie" counts, unlike the calendar's status test. Because of
// >=, among equal dates the later entry in the list wins. Undated successes are ignored.
std::optional<QJsonObject> currentPregnancy(const QJsonObject &cycle)
{
    std::optional<QDate> latestDate;
    std::optional<QJsonObject> latest;
    for (const QJsonValue &v : cycleInseminations(cycle)) {
        const QJsonObject ins = v.toObject();
        if (str(ins, "status") != QStringLiteral("réussie"))
            continue;
        const auto date = storedDate(ins, "date");
        if (date && (!latestDate || *date >= *latestDate)) {
            latestDate = date;
            latest = ins;
        }
    }
    return latest;
}

Phase activeCyclePhase(const QJsonObject &cycle, const QDate &today)
{
    if (const auto pregnancy = currentPregnancy(cycle)) {
        // The dereference relies on currentPregnancy returning only inseminations with a readable
        // date. A negative d (an insemination dated after today) falls through to the rules that
        // ignore pregnancy.
        const qint64 d = storedDate(*pregnancy, "date")->daysTo(today);
        if (d >= 280)
            return {95, CyclePhase::ImminentCalving, QStringLiteral("Parturition imminente")};
        if (d >= 220)
            return {80, CyclePhase::DryOff, QStringLiteral("Tarissement")};
        if (d >= 45)
            return {65, CyclePhase::PregnancyConfirmed, QStringLiteral("Gestation confirmée")};
        if (d >= 0)
            return {60, CyclePhase::PregnancyCheck, QStringLiteral("Diagnostic de gestation")};
    }
    if (isInitial(cycle))
        return {40, CyclePhase::ReadyForInsemination, QStringLiteral("Prête à l'IA")};
    // With no recorded calving, today is used, giving 0 days and PostPartum. For example, a
    // calving 30 days ago gives PostPartum at 20%, and 50 days ago gives Breeding at 40%.
    const qint64 sinceCalving = recordedCalvingDate(cycle).value_or(today).daysTo(today);
    if (sinceCalving < kFreshDays)
        return {20, CyclePhase::PostPartum, QStringLiteral("Post-partum (Fresh)")};
    return {40, CyclePhase::Breeding, QStringLiteral("Période de Reproduction")};
}

std::optional<ExpectedEvent> nextExpectedEvent(const QJsonObject &cycle, const QDate &today)
{
    std::optional<QDate> latestDate;
    QJsonObject latest;
    for (const QJsonValue &v : cycleInseminations(cycle)) {
        const QJsonObject ins = v.toObject();
        const auto date = storedDate(ins, "date");
        // The latest dated insemination of any status is taken. With strict >, the first of
        // several equal dates wins.
        if (date && (!latestDate || *date > *latestDate)) {
            latestDate = date;
            latest = ins;
        }
    }
    // Only the exact "échouée" stops the prediction. Pending and other statuses go on.
    if (!latestDate || str(latest, "status") == QStringLiteral("échouée"))
        return std::nullopt;

    const QDate calving = expectedCalvingDate(latest).value_or(latestDate->addDays(kGestationDays));
    const ExpectedEvent candidates[] = {
        {QStringLiteral("HEAT"), QStringLiteral("Chaleurs"), latestDate->addDays(21)},
        {QStringLiteral("PREGNANCY_CHECK"), QStringLiteral("Diagnostic de Gestation"),
         latestDate->addDays(45)},
        {QStringLiteral("DRY_OFF"), QStringLiteral("Tarissement"), latestDate->addDays(220)},
        {QStringLiteral("CALVING"), QStringLiteral("Vêlage Attendu"), calving},
    };
    std::optional<ExpectedEvent> next;
    for (const ExpectedEvent &c : candidates)
        if (c.date >= today && (!next || c.date < next->date))
            next = c;
    if (next)
        next->daysUntil = today.daysTo(next->date);
    return next;
}

std::optional<qint64> daysInMilk(const QJsonObject &cycle, const QDate &today)
{
    if (isInitial(cycle))
        return std::nullopt;
    // A non-empty but unreadable lactation_start gives none instead of falling back to the calving
    // date.
    const auto from = str(cycle, "lactation_start").isEmpty() ? recordedCalvingDate(cycle)
                                                              : storedDate(cycle, "lactation_start");
    if (!from)
        return std::nullopt;
    return from->daysTo(today);
}

// 200 is Normal and 201 is Long; 305 is Long and 306 is Overdue.
DimBand daysInMilkBand(qint64 dim)
{
    if (dim > 305)
        return DimBand::Overdue;
    if (dim > 200)
        return DimBand::Long;
    return DimBand::Normal;
}

std::optional<qint64> daysUntilPlannedIa(const QJsonObject &cycle, const QDate &today)
{
    const auto planned = storedDate(cycle, "next_ia_date");
    if (!planned)
        return std::nullopt;
    // Negative once the planned day has passed.
    return today.daysTo(*planned);
}

bool isPlannedIaDue(const QJsonObject &cycle, const QDate &today)
{
    const auto until = daysUntilPlannedIa(cycle, today);
    // Inclusive from 0 to 7 days; an overdue planned IA (negative) is not due.
    return until && *until >= 0 && *until <= 7;
}

std::optional<qint64> lactationDaysInMilk(const Rows &cyclesOfAnimal, const QDate &today)
{
    std::optional<QDate> latestCalving;
    // Initial cycles drop out because recordedCalvingDate gives them none.
    for (const QJsonObject &cycle : cyclesOfAnimal) {
        const auto calving = recordedCalvingDate(cycle);
        if (calving && (!latestCalving || *calving > *latestCalving))
            latestCalving = calving;
    }
    if (!latestCalving)
        return std::nullopt;
    const qint64 dim = latestCalving->daysTo(today);
    // A calving in the future or more than 305 days ago gives none; for example, 306 days gives
    // none.
    if (dim < 0 || dim > kMaxLactationDays)
        return std::nullopt;
    return dim;
}

LactationStage lactationStage(std::optional<qint64> dim)
{
    // 99 days is Early, 100 and 199 are Mid, and 200 is Late.
    if (!dim)
        return LactationStage::Unknown;
    if (*dim < 100)
        return LactationStage::Early;
    if (*dim < 200)
        return LactationStage::Mid;
    return LactationStage::Late;
}

QString lactationStageName(LactationStage stage)
{
    switch (stage) {
    case LactationStage::Early:
        return QStringLiteral("early");
    case LactationStage::Mid:
        return QStringLiteral("mid");
    case LactationStage::Late:
        return QStringLiteral("late");
    case LactationStage::Unknown:
        // Unknown and any value outside the enum fall through to "unknown".
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace hestal::cycles
