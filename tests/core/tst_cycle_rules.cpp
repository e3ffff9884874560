/*
 * Table-driven Qt tests for the reproduction-cycle rules and the age helper. Each _data slot fills
 * rows of plain inputs, and its paired slot fetches them, builds cycle or insemination JSON with
 * the helpers in the anonymous namespace, calls the cycles or days function and compares the
 * result. Most dates are offsets from kToday, the fixed test day, so the expectations do not
 * depend on when the suite runs. kNone marks a missing date or result in the tables, and each slot
 * turns it into an absent JSON field or an empty optional. Some rows, and one whole slot, set
 * today from a clock east of UTC to show that the local calendar day decides the results.
 */
#include "TestSupport.h"

#include "core/reproduction/CycleRules.h"
#include "core/util/DayMath.h"

#include <QJsonArray>
#include <QtTest>

using namespace hestal;

namespace {

const QDate kToday = test::defaultTestNow().date(); // 2024-03-05 (08:15:30.123Z, UTC)
// Only ever compared for equality; every slot checks for it before calling daysAgo, so it is never
// turned into a date.
constexpr int kNone = 100000;                       // "no such date" in the tables

// A negative n gives a future date, so daysAgo(-1) is the day after kToday; the ISO form matches
// how dates are stored in the JSON rows.
QString daysAgo(int n)
{
    return kToday.addDays(-n).toString(Qt::ISODate);
}

// Builds an insemination relative to kToday with no cycle_id and no stored due date, for rows
// where only age and status matter.
QJsonObject insemination(int ago, const QString &status)
{
    return QJsonObject{{QStringLiteral("date"), daysAgo(ago)}, {QStringLiteral("status"), status}};
}

// Takes an absolute date string, for rows that pin calendar dates or need a cycle_id or a stored
// expected calving date.
QJsonObject ins(const QString &date, const QString &status, const QString &cycleId = {},
                const QString &expected = {})
{
    // cycle_id is always present and is JSON null when not given, so the rules see an explicit
    // unlinked value rather than a missing key.
    QJsonObject o{{QStringLiteral("date"), date},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("cycle_id"), cycleId.isEmpty() ? QJsonValue() : cycleId}};
    if (!expected.isEmpty())
        o.insert(QStringLiteral("expected_calving_date"), expected);
    return o;
}

// The active cycle "c2" of a cow, calved on `calving` (none: initial cycle without date).
QJsonObject cycleOf(const QString &calving, const QJsonArray &inseminations, bool initial = false)
{
    // The id is fixed to c2, so an insemination with cycle_id c2 is linked to this cycle and one
    // with c1 is not.
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("c2")},
                       {QStringLiteral("status"), QStringLiteral("ACTIVE")},
                       {QStringLiteral("calving_date"), calving.isEmpty() ? QJsonValue() : calving},
                       {QStringLiteral("is_initial_without_calving"), initial ? 1 : 0},
                       {QStringLiteral("inseminations"), inseminations}};
}

// Today as the clock gives it: local `time` on `day` in a zone `offset` seconds east of UTC.
QDate localToday(const QDate &day, const QTime &time, int offset)
{
    // An offset of zero uses the UTC zone; any other offset builds a fixed-offset zone.
    const QTimeZone zone = offset == 0 ? QTimeZone::utc() : QTimeZone(offset);
    // The clock gets both the instant and the zone, so today() is the calendar date in that zone:
    // 00:30 at +3600 on 2024-04-19 yields 2024-04-19 although UTC still reads 2024-04-18.
    return FixedClock(QDateTime(day, time, zone), zone).today();
}

} // namespace

// Registering the enums lets them be used as QTest columns with addColumn and QFETCH.
Q_DECLARE_METATYPE(hestal::cycles::CyclePhase)
Q_DECLARE_METATYPE(hestal::cycles::DimBand)

class TestCycleRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs each _data slot first and then calls the slot of the same name once per row.
    void phase_data();
    void phase();
    void phaseOfTheCurrentCycle_data();
    void phaseOfTheCurrentCycle();
    void nextEvent_data();
    void nextEvent();
    void nextEventUsesTheLocalDay();
    void cycleDaysInMilk_data();
    void cycleDaysInMilk();
    void plannedIa_data();
    void plannedIa();
    void lactation_data();
    void lactation();
    void ageInMonths_data();
    void ageInMonths();
};

void TestCycleRules::phase_data()
{
    using cycles::CyclePhase;
    QTest::addColumn<int>("successAgo");
    QTest::addColumn<bool>("initial");
    QTest::addColumn<int>("calvingAgo");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("label");
    QTest::addColumn<cycles::CyclePhase>("kind");
    // Rows bracket each boundary by success age. 44 days gives a check at 60 and 45 gives
    // confirmed at 65. 219 is still confirmed, while 220 gives dry-off at 80. 280 gives imminent
    // calving at 95.
    QTest::newRow("success 280 days")
        << 280 << false << 300 << 95 << "Parturition imminente" << CyclePhase::ImminentCalving;
    QTest::newRow("success 279 days") << 279 << false << 300 << 80 << "Tarissement" << CyclePhase::DryOff;
    QTest::newRow("success 221 days") << 221 << false << 300 << 80 << "Tarissement" << CyclePhase::DryOff;
    QTest::newRow("success 220 days") << 220 << false << 300 << 80 << "Tarissement" << CyclePhase::DryOff;
    QTest::newRow("success 219 days")
        << 219 << false << 300 << 65 << "Gestation confirmée" << CyclePhase::PregnancyConfirmed;
    QTest::newRow("success 50 days") << 50 << false << 100 << 65 << "Gestation confirmée"
                                     << CyclePhase::PregnancyConfirmed;
    QTest::newRow("success 45 days") << 45 << false << 100 << 65 << "Gestation confirmée"
                                     << CyclePhase::PregnancyConfirmed;
    QTest::newRow("success 44 days") << 44 << false << 100 << 60 << "Diagnostic de gestation"
                                     << CyclePhase::PregnancyCheck;
    // An insemination that succeeded today counts as day 0 of pregnancy, even on an initial cycle
    // with no calving date.
    QTest::newRow("success today") << 0 << true << kNone << 60 << "Diagnostic de gestation"
                                   << CyclePhase::PregnancyCheck;
    // A success dated after today is not a pregnancy, so the cycle falls back to its calving age:
    // 100 days gives breeding.
    QTest::newRow("success dated tomorrow")
        << -1 << false << 100 << 40 << "Période de Reproduction" << CyclePhase::Breeding;
    // An initial cycle with no success is ready for insemination, not post-partum, even though it
    // has no calving date.
    QTest::newRow("initial, no success")
        << kNone << true << kNone << 40 << "Prête à l'IA" << CyclePhase::ReadyForInsemination;
    // Without a success, a calving less than 42 days old gives post-partum at 20, and 42 days or
    // more gives breeding at 40.
    QTest::newRow("10 days after calving")
        << kNone << false << 10 << 20 << "Post-partum (Fresh)" << CyclePhase::PostPartum;
    QTest::newRow("41 days after calving")
        << kNone << false << 41 << 20 << "Post-partum (Fresh)" << CyclePhase::PostPartum;
    QTest::newRow("42 days after calving")
        << kNone << false << 42 << 40 << "Période de Reproduction" << CyclePhase::Breeding;
    // A non-initial cycle with no calving date is treated as post-partum.
    QTest::newRow("no calving date") << kNone << false << kNone << 20 << "Post-partum (Fresh)"
                                     << CyclePhase::PostPartum;
}

void TestCycleRules::phase()
{
    QFETCH(int, successAgo);
    QFETCH(bool, initial);
    QFETCH(int, calvingAgo);
    QFETCH(int, progress);
    QFETCH(QString, label);
    QFETCH(cycles::CyclePhase, kind);
    // A failed insemination 400 days back is in every row, so the rules must skip failures when
    // looking for the success.
    QJsonArray inseminations{insemination(400, QStringLiteral("échouée"))};
    if (successAgo != kNone)
        inseminations.append(insemination(successAgo, QStringLiteral("réussie")));
    // The cycle has no id, and calving_date is inserted only when the row gives one.
    QJsonObject cycle{{QStringLiteral("status"), QStringLiteral("ACTIVE")},
                      {QStringLiteral("is_initial_without_calving"), initial ? 1 : 0},
                      {QStringLiteral("inseminations"), inseminations}};
    if (calvingAgo != kNone)
        cycle.insert(QStringLiteral("calving_date"), daysAgo(calvingAgo));
    const cycles::Phase p = cycles::activeCyclePhase(cycle, kToday);
    QCOMPARE(p.progress, progress);
    QCOMPARE(p.label, label);
    QCOMPARE(p.kind, kind);
}

void TestCycleRules::phaseOfTheCurrentCycle_data()
{
    QTest::addColumn<QJsonObject>("cycle");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("pregnantSince"); // empty: not pregnant
    const QDate oct27(2024, 10, 27);
    // IA 2024-01-10 succeeded and the calf came on 2024-10-17: the new cycle is fresh, not due.
    QTest::newRow("calved after the successful IA")
        << cycleOf(QStringLiteral("2024-10-17"),
                   {ins(QStringLiteral("2024-01-10"), QStringLiteral("réussie"), QStringLiteral("c1"))})
        << oct27 << QStringLiteral("Post-partum (Fresh)") << "";
    // Even without a cycle_id, an insemination dated before the cycle's calving is excluded, so
    // the old success does not make the fresh cycle pregnant.
    QTest::newRow("same, IA without cycle")
        << cycleOf(QStringLiteral("2024-10-17"),
                   {ins(QStringLiteral("2024-01-10"), QStringLiteral("réussie"))})
        << oct27 << QStringLiteral("Post-partum (Fresh)") << "";
    // 2025-03-01 is 135 days after the calving, past the 42-day post-partum window, and the
    // pre-calving success is still ignored.
    QTest::newRow("same, long after: in reproduction")
        << cycleOf(QStringLiteral("2024-10-17"),
                   {ins(QStringLiteral("2024-01-10"), QStringLiteral("réussie"))})
        << QDate(2025, 3, 1) << "Période de Reproduction"
        << "";
    // The December success is 71 days old on 2025-03-01 (31 + 31 + 9), past 45, so it is
    // confirmed. The January one before calving is not chosen.
    QTest::newRow("new pregnancy of the cycle, not the old one")
        << cycleOf(QStringLiteral("2024-10-17"),
                   {ins(QStringLiteral("2024-01-10"), QStringLiteral("réussie")),
                    ins(QStringLiteral("2024-12-20"), QStringLiteral("réussie"))})
        << QDate(2025, 3, 1) << "Gestation confirmée"
        << "2024-12-20";
    // An insemination on the calving date itself belongs to the cycle: 10 days old on October 27,
    // so it is a pregnancy check.
    QTest::newRow("IA on the calving day counts")
        << cycleOf(QStringLiteral("2024-10-17"),
                   {ins(QStringLiteral("2024-10-17"), QStringLiteral("réussie"))})
        << oct27 << QStringLiteral("Diagnostic de gestation") << "2024-10-17";
    // A matching cycle_id overrides the date filter: dated a week before calving, it is 17 days
    // old and a pregnancy check.
    QTest::newRow("linked by cycle_id whatever its date")
        << cycleOf(QStringLiteral("2024-10-17"),
                   {ins(QStringLiteral("2024-10-10"), QStringLiteral("réussie"), QStringLiteral("c2"))})
        << oct27 << QStringLiteral("Diagnostic de gestation") << "2024-10-10";
    // The 10-day success is chosen over the 50-day one; the older one alone would have given a
    // confirmed pregnancy.
    QTest::newRow("latest success decides")
        << cycleOf(daysAgo(100),
                   {insemination(50, QStringLiteral("réussie")), insemination(10, QStringLiteral("réussie"))})
        << kToday << "Diagnostic de gestation" << daysAgo(10);
    // With no calving date to filter against, the 60-day success counts and gives a confirmed
    // pregnancy.
    QTest::newRow("initial cycle without date keeps every IA")
        << cycleOf(QStringLiteral(""), {insemination(60, QStringLiteral("réussie"))}, true) << kToday
        << QStringLiteral("Gestation confirmée") << daysAgo(60);
    // The success shares the calving_date and is linked by id. At 230 days, past 220, it gives
    // dry-off rather than post-partum.
    QTest::newRow("onboarded: IA date kept as calving_date")
        << cycleOf(daysAgo(230), {ins(daysAgo(230), QStringLiteral("réussie"), QStringLiteral("c2"))}, true)
        << kToday << QStringLiteral("Tarissement") << daysAgo(230);
    // 00:30 in Algiers on 2024-04-19 is still 2024-04-18 in UTC: the IA of 2024-03-05 is 45 days old.
    QTest::newRow("UTC+1 at 00:30: the local day counts")
        << cycleOf(QStringLiteral(""), {ins(QStringLiteral("2024-03-05"), QStringLiteral("réussie"))}, true)
        << localToday(QDate(2024, 4, 19), QTime(0, 30), 3600) << "Gestation confirmée"
        << "2024-03-05";
}

void TestCycleRules::phaseOfTheCurrentCycle()
{
    QFETCH(QJsonObject, cycle);
    QFETCH(QDate, today);
    QFETCH(QString, label);
    QFETCH(QString, pregnantSince);
    QCOMPARE(cycles::activeCyclePhase(cycle, today).label, label);
    // currentPregnancy takes no date, so the chosen insemination depends only on the cycle. No
    // pregnancy compares as a null QString.
    const auto pregnancy = cycles::currentPregnancy(cycle);
    QCOMPARE(pregnancy ? pregnancy->value(QStringLiteral("date")).toString() : QString(), pregnantSince);
}

void TestCycleRules::nextEvent_data()
{
    QTest::addColumn<QJsonArray>("inseminations");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("daysUntil");
    // A pending insemination predicts heat 21 days after it; one dated today gives 21 days until
    // heat.
    QTest::newRow("21 days old: heat today")
        << QJsonArray{insemination(21, QStringLiteral("en_attente"))} << QStringLiteral("HEAT") << 0;
    QTest::newRow("today: heat in 21")
        << QJsonArray{insemination(0, QStringLiteral("en_attente"))} << QStringLiteral("HEAT") << 21;
    // A successful insemination predicts a check at day 45 (45 - 22 = 23), dry-off at day 220 (220
    // - 46 = 174) and calving at day 280.
    QTest::newRow("22 days old: check")
        << QJsonArray{insemination(22, QStringLiteral("réussie"))} << QStringLiteral("PREGNANCY_CHECK") << 23;
    QTest::newRow("45 days old: check today")
        << QJsonArray{insemination(45, QStringLiteral("réussie"))} << QStringLiteral("PREGNANCY_CHECK") << 0;
    QTest::newRow("46 days old: dry-off")
        << QJsonArray{insemination(46, QStringLiteral("réussie"))} << QStringLiteral("DRY_OFF") << 174;
    QTest::newRow("280 days old, nothing stored: calving today")
        << QJsonArray{insemination(280, QStringLiteral("réussie"))} << QStringLiteral("CALVING") << 0;
    // Past day 280 with no stored due date, nothing remains to predict.
    QTest::newRow("281 days old: all past")
        << QJsonArray{insemination(281, QStringLiteral("réussie"))} << QStringLiteral("") << 0;
    // IA 2023-06-01 with the due date the breeder gave, 2024-03-01 + 7 days.
    QTest::newRow("stored expected calving")
        << QJsonArray{ins(QStringLiteral("2023-06-01"), QStringLiteral("réussie"), {},
                          QStringLiteral("2024-03-08"))}
        << QStringLiteral("CALVING") << 3;
    // A stored due date of yesterday yields no event instead of falling back to the 280-day rule.
    QTest::newRow("stored expected calving passed")
        << QJsonArray{ins(QStringLiteral("2023-06-01"), QStringLiteral("réussie"), {},
                          QStringLiteral("2024-03-04"))}
        << QStringLiteral("") << 0;
    // Only the latest insemination drives the prediction: a failure 5 days ago hides the earlier
    // success and gives no event.
    QTest::newRow("latest failed") << QJsonArray{insemination(30, QStringLiteral("réussie")),
                                                 insemination(5, QStringLiteral("échouée"))}
                                   << "" << 0;
    // The pending insemination 20 days ago is the latest by date although it comes first in the
    // array: heat in 21 - 20 = 1 day.
    QTest::newRow("latest by date, not by position")
        << QJsonArray{insemination(20, QStringLiteral("en_attente")),
                      insemination(100, QStringLiteral("échouée"))}
        << QStringLiteral("HEAT") << 1;
    QTest::newRow("no insemination") << QJsonArray{} << "" << 0;
}

void TestCycleRules::nextEvent()
{
    QFETCH(QJsonArray, inseminations);
    QFETCH(QString, type);
    QFETCH(int, daysUntil);
    // The cycle holds only inseminations and no calving_date, so none is excluded for predating a
    // calving.
    const auto next =
        cycles::nextExpectedEvent(QJsonObject{{QStringLiteral("inseminations"), inseminations}}, kToday);
    // An empty expected type means no event at all.
    if (type.isEmpty()) {
        QVERIFY(!next);
        return;
    }
    QVERIFY(next);
    QCOMPARE(next->type, type);
    QCOMPARE(next->daysUntil, daysUntil);
}

void TestCycleRules::nextEventUsesTheLocalDay()
{
    // 23:30 UTC is already the next day in Algiers (UTC+1): the heat due on the UTC day is past there.
    const QDateTime lateEvening(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc());
    const QJsonObject cycle{
        {QStringLiteral("inseminations"), QJsonArray{insemination(21, QStringLiteral("en_attente"))}}};
    // On the UTC day 2024-03-05, the pending insemination is exactly 21 days old, so heat is due
    // that day.
    const auto utc = cycles::nextExpectedEvent(cycle, FixedClock(lateEvening).today());
    QVERIFY(utc);
    QCOMPARE(utc->label, QString(QStringLiteral("Chaleurs")));
    QCOMPARE(utc->date, QDate(2024, 3, 5));
    // In the +1 zone the day is 2024-03-06. The insemination is 22 days old and heat has passed,
    // so the check is due in 45 - 22 = 23 days.
    const auto algiers = cycles::nextExpectedEvent(cycle, FixedClock(lateEvening, QTimeZone(3600)).today());
    QVERIFY(algiers);
    QCOMPARE(algiers->label, QString(QStringLiteral("Diagnostic de Gestation")));
    QCOMPARE(algiers->daysUntil, qint64(23));
    // An insemination from before the cycle's calving predicts nothing for it.
    const QJsonObject calvedSince = cycleOf(daysAgo(10), {insemination(20, QStringLiteral("en_attente"))});
    QVERIFY(!cycles::nextExpectedEvent(calvedSince, kToday));
}

void TestCycleRules::cycleDaysInMilk_data()
{
    using cycles::DimBand;
    QTest::addColumn<QJsonObject>("cycle");
    QTest::addColumn<int>("dim");              // kNone: absent
    QTest::addColumn<cycles::DimBand>("band"); // when there is a DIM
    // lactation_start takes precedence over calving_date: 100 days, not 120.
    QTest::newRow("lactation start wins") << QJsonObject{{QStringLiteral("lactation_start"), daysAgo(100)},
                                                         {QStringLiteral("calving_date"), daysAgo(120)}}
                                          << 100 << DimBand::Normal;
    // Bands from the rows: up to 200 days is normal, 201 to 305 is long, and 306 or more is
    // overdue.
    QTest::newRow("calving date when no lactation start")
        << QJsonObject{{QStringLiteral("lactation_start"), QJsonValue::Null},
                       {QStringLiteral("calving_date"), daysAgo(201)}}
        << 201 << DimBand::Long;
    QTest::newRow("200 is normal") << QJsonObject{{QStringLiteral("calving_date"), daysAgo(200)}} << 200
                                   << DimBand::Normal;
    QTest::newRow("305 is long") << QJsonObject{{QStringLiteral("calving_date"), daysAgo(305)}} << 305
                                 << DimBand::Long;
    QTest::newRow("306 is overdue") << QJsonObject{{QStringLiteral("calving_date"), daysAgo(306)}} << 306
                                    << DimBand::Overdue;
    // A null calving date gives no DIM; the band column is then never checked.
    QTest::newRow("neither date") << QJsonObject{{QStringLiteral("calving_date"), QJsonValue::Null}} << kNone
                                  << DimBand::Normal;
    // Onboarding keeps a pregnant cow's insemination date in calving_date: no calving, no DIM.
    QTest::newRow("initial cycle from onboarding")
        << QJsonObject{{QStringLiteral("calving_date"), daysAgo(150)},
                       {QStringLiteral("is_initial_without_calving"), 1}}
        << kNone << DimBand::Normal;
}

void TestCycleRules::cycleDaysInMilk()
{
    QFETCH(QJsonObject, cycle);
    QFETCH(int, dim);
    QFETCH(cycles::DimBand, band);
    const auto d = cycles::daysInMilk(cycle, kToday);
    // A recorded calving date must exist exactly when a DIM is expected, so the onboarding row
    // also checks that the stored date is hidden.
    QCOMPARE(bool(cycles::recordedCalvingDate(cycle)), dim != kNone);
    if (dim == kNone) {
        QVERIFY(!d);
        return;
    }
    // value_or(-1) makes an unexpectedly empty optional fail the comparison instead of being
    // dereferenced.
    QCOMPARE(d.value_or(-1), qint64(dim));
    QCOMPARE(cycles::daysInMilkBand(*d), band);
}

void TestCycleRules::plannedIa_data()
{
    QTest::addColumn<int>("inDays"); // kNone: no planned IA
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("until");
    QTest::addColumn<bool>("due");
    // Days until the planned insemination are next_ia_date minus today. It is due from 0 to 7 days
    // inclusive, not when already past or 8 or more days away.
    QTest::newRow("yesterday") << -1 << kToday << -1 << false;
    QTest::newRow("today") << 0 << kToday << 0 << true;
    QTest::newRow("tomorrow") << 1 << kToday << 1 << true;
    QTest::newRow("seven days") << 7 << kToday << 7 << true;
    QTest::newRow("eight days") << 8 << kToday << 8 << false;
    // With no next_ia_date there is no count and nothing is due; the until column is not checked.
    QTest::newRow("none") << kNone << kToday << 0 << false;
    // At 00:30 in Algiers on 2024-03-06, the IA planned for 2024-03-05 was yesterday.
    QTest::newRow("UTC+1 at 00:30, planned the day before")
        << 0 << localToday(kToday.addDays(1), QTime(0, 30), 3600) << -1 << false;
}

void TestCycleRules::plannedIa()
{
    QFETCH(int, inDays);
    QFETCH(QDate, today);
    QFETCH(int, until);
    QFETCH(bool, due);
    QJsonObject cycle;
    // daysAgo with a negated count gives a date inDays after kToday.
    if (inDays != kNone)
        cycle.insert(QStringLiteral("next_ia_date"), daysAgo(-inDays));
    const auto d = cycles::daysUntilPlannedIa(cycle, today);
    QCOMPARE(bool(d), inDays != kNone);
    if (d)
        QCOMPARE(*d, qint64(until));
    QCOMPARE(cycles::isPlannedIaDue(cycle, today), due);
}

void TestCycleRules::lactation_data()
{
    QTest::addColumn<Rows>("cyclesOfAnimal");
    QTest::addColumn<int>("dim");
    QTest::addColumn<QString>("stage");
    const auto calving = [](int ago, int initial = 0) {
        return QJsonObject{{QStringLiteral("calving_date"), daysAgo(ago)},
                           {QStringLiteral("is_initial_without_calving"), initial}};
    };
    // Stages by DIM: under 100 is early, 100 to 199 is mid, and 200 to 305 is late.
    QTest::newRow("99 days: early") << Rows{calving(99)} << 99 << "early";
    QTest::newRow("100 days: mid") << Rows{calving(100)} << 100 << "mid";
    QTest::newRow("199 days: mid") << Rows{calving(199)} << 199 << "mid";
    QTest::newRow("200 days: late") << Rows{calving(200)} << 200 << "late";
    QTest::newRow("305 days: late") << Rows{calving(305)} << 305 << "late";
    // Past 305 days, or with a calving in the future, no lactation DIM is returned and the stage
    // is unknown.
    QTest::newRow("306 days: unknown") << Rows{calving(306)} << kNone << "unknown";
    QTest::newRow("calving tomorrow: unknown") << Rows{calving(-1)} << kNone << "unknown";
    // The most recent calving date decides, not the last row: 20 days, so early.
    QTest::newRow("latest calving counts") << Rows{calving(400), calving(20), calving(250)} << 20 << "early";
    // A row flagged as initial is skipped even when more recent, so the 150-day calving gives mid.
    QTest::newRow("initial cycle ignored") << Rows{calving(150), calving(10, 1)} << 150 << "mid";
    QTest::newRow("no cycle") << Rows{} << kNone << "unknown";
}

void TestCycleRules::lactation()
{
    QFETCH(Rows, cyclesOfAnimal);
    QFETCH(int, dim);
    QFETCH(QString, stage);
    const auto d = cycles::lactationDaysInMilk(cyclesOfAnimal, kToday);
    // value_or(kNone) lets a missing DIM match the kNone rows.
    QCOMPARE(d.value_or(kNone), qint64(dim));
    // The stage is derived from the optional itself, so an empty DIM must map to unknown.
    QCOMPARE(cycles::lactationStageName(cycles::lactationStage(d)), stage);
}

void TestCycleRules::ageInMonths_data()
{
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("months"); // kNone: no age
    // A month counts only once the day of the month is reached: the day before the second
    // anniversary gives 23.
    QTest::newRow("two years to the day") << "2023-06-15" << QDate(2025, 6, 15) << 24;
    QTest::newRow("the day before") << "2023-06-15" << QDate(2025, 6, 14) << 23;
    QTest::newRow("thirty months") << "2021-09-05" << kToday << 30;
    // From January 31, February 29 counts as a full month because it is the last day of that
    // month, while February 28 of a leap year does not.
    QTest::newRow("end of January, end of February (leap)") << "2024-01-31" << QDate(2024, 2, 29) << 1;
    QTest::newRow("end of January, 28 February (leap)") << "2024-01-31" << QDate(2024, 2, 28) << 0;
    // A leap-day birth completes its year on February 28 of the following non-leap year.
    QTest::newRow("leap day birth, a year on") << "2024-02-29" << QDate(2025, 2, 28) << 12;
    // From 2023-12-31 to 2024-03-05, the 5th has not reached the 31st, so the count is 2, not 3.
    QTest::newRow("days count, not just months") << "2023-12-31" << kToday << 2;
    QTest::newRow("born today") << "2024-03-05" << kToday << 0;
    // A birth date still to come yields 0 months, not an empty result.
    QTest::newRow("birth still to come") << "2024-04-01" << kToday << 0;
    // A full timestamp is accepted and its date part used: 2023-03-05 gives 12 months.
    QTest::newRow("stored timestamp") << "2023-03-05T00:00:00.000Z" << kToday << 12;
    // An empty or unparsable birth date gives no age, which the slot maps to kNone.
    QTest::newRow("no birth date") << "" << kToday << kNone;
    QTest::newRow("unreadable") << "le 5 mars" << kToday << kNone;
}

void TestCycleRules::ageInMonths()
{
    QFETCH(QString, birth);
    QFETCH(QDate, today);
    QFETCH(int, months);
    QCOMPARE(days::ageInMonths(birth, today).value_or(kNone), months);
}

// Builds a main with a non-GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCycleRules)
#include "tst_cycle_rules.moc"
