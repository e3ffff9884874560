#include "TestSupport.h"

#include "reproduction/CycleRules.h"
#include "reproduction/DayMath.h"

#include <QJsonArray>
#include <QtTest>

using namespace hestal;

namespace {

const QDateTime kNow = test::defaultTestNow(); // 2024-03-05T08:15:30.123Z
constexpr int kNone = 100000;                  // "no such date" in the tables

QString daysAgo(int n)
{
    return kNow.date().addDays(-n).toString(Qt::ISODate);
}

QJsonObject insemination(int ago, const QString &status)
{
    return QJsonObject{{"date", daysAgo(ago)}, {"status", status}};
}

} // namespace

class TestCycleRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void phase_data();
    void phase();
    void onlyFirstSuccessDecides();
    void nextEvent_data();
    void nextEvent();
    void nextEventUsesTheLocalDay();
    void cycleDaysInMilk_data();
    void cycleDaysInMilk();
    void plannedIa_data();
    void plannedIa();
    void lactation_data();
    void lactation();
};

void TestCycleRules::phase_data()
{
    QTest::addColumn<int>("successAgo");
    QTest::addColumn<bool>("initial");
    QTest::addColumn<int>("calvingAgo");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("color");
    QTest::newRow("success 280 days") << 280 << false << 300 << 95 << "Parturition imminente"
                                      << "#16a34a";
    QTest::newRow("success 279 days") << 279 << false << 300 << 80 << "Tarissement"
                                      << "#0891b2";
    QTest::newRow("success 221 days") << 221 << false << 300 << 80 << "Tarissement"
                                      << "#0891b2";
    QTest::newRow("success 220 days") << 220 << false << 300 << 80 << "Tarissement"
                                      << "#0891b2";
    QTest::newRow("success 219 days") << 219 << false << 300 << 65 << "Gestation confirmée"
                                      << "#7c3aed";
    QTest::newRow("success 50 days") << 50 << false << 100 << 65 << "Gestation confirmée"
                                     << "#7c3aed";
    QTest::newRow("success 45 days") << 45 << false << 100 << 65 << "Gestation confirmée"
                                     << "#7c3aed";
    QTest::newRow("success 44 days") << 44 << false << 100 << 60 << "Diagnostic de gestation"
                                     << "#9333ea";
    QTest::newRow("success today") << 0 << true << kNone << 60 << "Diagnostic de gestation"
                                   << "#9333ea";
    QTest::newRow("success dated tomorrow") << -1 << false << 100 << 40 << "Période de Reproduction"
                                            << "#2563eb";
    QTest::newRow("initial, no success") << kNone << true << kNone << 40 << "Prête à l'IA"
                                         << "#ea580c";
    QTest::newRow("10 days after calving") << kNone << false << 10 << 20 << "Post-partum (Fresh)"
                                           << "#ca8a04";
    QTest::newRow("41 days after calving") << kNone << false << 41 << 20 << "Post-partum (Fresh)"
                                           << "#ca8a04";
    QTest::newRow("42 days after calving") << kNone << false << 42 << 40 << "Période de Reproduction"
                                           << "#2563eb";
    QTest::newRow("no calving date") << kNone << false << kNone << 20 << "Post-partum (Fresh)"
                                     << "#ca8a04";
}

void TestCycleRules::phase()
{
    QFETCH(int, successAgo);
    QFETCH(bool, initial);
    QFETCH(int, calvingAgo);
    QFETCH(int, progress);
    QFETCH(QString, label);
    QFETCH(QString, color);
    QJsonArray inseminations{insemination(400, "échouée")};
    if (successAgo != kNone)
        inseminations.append(insemination(successAgo, "réussie"));
    QJsonObject cycle{{"status", "ACTIVE"},
                      {"is_initial_without_calving", initial ? 1 : 0},
                      {"inseminations", inseminations}};
    if (calvingAgo != kNone)
        cycle.insert("calving_date", daysAgo(calvingAgo));
    const cycles::Phase p = cycles::activeCyclePhase(cycle, kNow.toMSecsSinceEpoch());
    QCOMPARE(p.progress, progress);
    QCOMPARE(p.label, label);
    QCOMPARE(p.color, color);
}

void TestCycleRules::onlyFirstSuccessDecides()
{
    const QJsonObject cycle{
        {"calving_date", daysAgo(100)},
        {"inseminations", QJsonArray{insemination(50, "réussie"), insemination(10, "réussie")}}};
    QCOMPARE(cycles::activeCyclePhase(cycle, kNow.toMSecsSinceEpoch()).progress, 65);
}

void TestCycleRules::nextEvent_data()
{
    QTest::addColumn<QJsonArray>("inseminations");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("daysUntil");
    QTest::newRow("21 days old: heat today") << QJsonArray{insemination(21, "en_attente")} << "HEAT" << 0;
    QTest::newRow("today: heat in 21") << QJsonArray{insemination(0, "en_attente")} << "HEAT" << 21;
    QTest::newRow("22 days old: check") << QJsonArray{insemination(22, "réussie")} << "PREGNANCY_CHECK" << 23;
    QTest::newRow("45 days old: check today")
        << QJsonArray{insemination(45, "réussie")} << "PREGNANCY_CHECK" << 0;
    QTest::newRow("46 days old: dry-off") << QJsonArray{insemination(46, "réussie")} << "DRY_OFF" << 174;
    QTest::newRow("283 days old: calving today")
        << QJsonArray{insemination(283, "réussie")} << "CALVING" << 0;
    QTest::newRow("284 days old: all past") << QJsonArray{insemination(284, "réussie")} << "" << 0;
    QTest::newRow("latest failed") << QJsonArray{insemination(30, "réussie"), insemination(5, "échouée")}
                                   << "" << 0;
    QTest::newRow("latest by date, not by position")
        << QJsonArray{insemination(20, "en_attente"), insemination(100, "échouée")} << "HEAT" << 1;
    QTest::newRow("no insemination") << QJsonArray{} << "" << 0;
}

void TestCycleRules::nextEvent()
{
    QFETCH(QJsonArray, inseminations);
    QFETCH(QString, type);
    QFETCH(int, daysUntil);
    const auto next = cycles::nextExpectedEvent(QJsonObject{{"inseminations", inseminations}},
                                                kNow.toMSecsSinceEpoch(), QTimeZone::utc());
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
    const qint64 lateEvening =
        QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc()).toMSecsSinceEpoch();
    const QJsonObject cycle{{"inseminations", QJsonArray{insemination(21, "en_attente")}}};
    const auto utc = cycles::nextExpectedEvent(cycle, lateEvening, QTimeZone::utc());
    QVERIFY(utc);
    QCOMPARE(utc->label, QString("Chaleurs"));
    QCOMPARE(utc->date, QDate(2024, 3, 5));
    const auto algiers = cycles::nextExpectedEvent(cycle, lateEvening, QTimeZone(3600));
    QVERIFY(algiers);
    QCOMPARE(algiers->label, QString("Diagnostic de Gestation"));
    QCOMPARE(algiers->daysUntil, qint64(23));
}

void TestCycleRules::cycleDaysInMilk_data()
{
    QTest::addColumn<QJsonObject>("cycle");
    QTest::addColumn<int>("dim"); // kNone: absent
    QTest::addColumn<QString>("color");
    QTest::newRow("lactation start wins")
        << QJsonObject{{"lactation_start", daysAgo(100)}, {"calving_date", daysAgo(120)}} << 100 << "#16a34a";
    QTest::newRow("calving date when no lactation start")
        << QJsonObject{{"lactation_start", QJsonValue::Null}, {"calving_date", daysAgo(201)}} << 201
        << "#d97706";
    QTest::newRow("200 is green") << QJsonObject{{"calving_date", daysAgo(200)}} << 200 << "#16a34a";
    QTest::newRow("305 is amber") << QJsonObject{{"calving_date", daysAgo(305)}} << 305 << "#d97706";
    QTest::newRow("306 is red") << QJsonObject{{"calving_date", daysAgo(306)}} << 306 << "#dc2626";
    QTest::newRow("neither date") << QJsonObject{{"calving_date", QJsonValue::Null}} << kNone << "";
}

void TestCycleRules::cycleDaysInMilk()
{
    QFETCH(QJsonObject, cycle);
    QFETCH(int, dim);
    QFETCH(QString, color);
    const auto d = cycles::daysInMilk(cycle, kNow.toMSecsSinceEpoch());
    if (dim == kNone) {
        QVERIFY(!d);
        return;
    }
    QCOMPARE(d.value_or(-1), qint64(dim));
    QCOMPARE(cycles::daysInMilkColor(*d), color);
}

void TestCycleRules::plannedIa_data()
{
    QTest::addColumn<int>("inDays"); // kNone: no planned IA
    QTest::addColumn<int>("until");
    QTest::addColumn<bool>("due");
    QTest::newRow("yesterday") << -1 << -1 << false;
    QTest::newRow("today") << 0 << 0 << true;
    QTest::newRow("tomorrow") << 1 << 1 << true;
    QTest::newRow("seven days") << 7 << 7 << true;
    QTest::newRow("eight days") << 8 << 8 << false;
    QTest::newRow("none") << kNone << 0 << false;
}

void TestCycleRules::plannedIa()
{
    QFETCH(int, inDays);
    QFETCH(int, until);
    QFETCH(bool, due);
    QJsonObject cycle;
    if (inDays != kNone)
        cycle.insert("next_ia_date", daysAgo(-inDays));
    const auto d = cycles::daysUntilPlannedIa(cycle, kNow.toMSecsSinceEpoch());
    QCOMPARE(bool(d), inDays != kNone);
    if (d)
        QCOMPARE(*d, qint64(until));
    QCOMPARE(cycles::isPlannedIaDue(cycle, kNow.toMSecsSinceEpoch()), due);
}

void TestCycleRules::lactation_data()
{
    QTest::addColumn<Rows>("cyclesOfAnimal");
    QTest::addColumn<int>("dim");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("color");
    const auto calving = [](int ago, int initial = 0) {
        return QJsonObject{{"calving_date", daysAgo(ago)}, {"is_initial_without_calving", initial}};
    };
    QTest::newRow("99 days: early") << Rows{calving(99)} << 99 << "early"
                                    << "#10b981";
    QTest::newRow("100 days: mid") << Rows{calving(100)} << 100 << "mid"
                                   << "#3b82f6";
    QTest::newRow("199 days: mid") << Rows{calving(199)} << 199 << "mid"
                                   << "#3b82f6";
    QTest::newRow("200 days: late") << Rows{calving(200)} << 200 << "late"
                                    << "#f59e0b";
    QTest::newRow("305 days: late") << Rows{calving(305)} << 305 << "late"
                                    << "#f59e0b";
    QTest::newRow("306 days: unknown") << Rows{calving(306)} << kNone << "unknown"
                                       << "#9ca3af";
    QTest::newRow("calving tomorrow: unknown") << Rows{calving(-1)} << kNone << "unknown"
                                               << "#9ca3af";
    QTest::newRow("latest calving counts") << Rows{calving(400), calving(20), calving(250)} << 20 << "early"
                                           << "#10b981";
    QTest::newRow("initial cycle ignored") << Rows{calving(150), calving(10, 1)} << 150 << "mid"
                                           << "#3b82f6";
    QTest::newRow("no cycle") << Rows{} << kNone << "unknown"
                              << "#9ca3af";
}

void TestCycleRules::lactation()
{
    QFETCH(Rows, cyclesOfAnimal);
    QFETCH(int, dim);
    QFETCH(QString, stage);
    QFETCH(QString, color);
    const auto d = cycles::lactationDaysInMilk(cyclesOfAnimal, kNow.toMSecsSinceEpoch());
    QCOMPARE(d.value_or(kNone), qint64(dim));
    QCOMPARE(cycles::lactationStageName(cycles::lactationStage(d)), stage);
    QCOMPARE(cycles::lactationStageColor(cycles::lactationStage(d)), color);
}

QTEST_GUILESS_MAIN(TestCycleRules)
#include "tst_cycle_rules.moc"
