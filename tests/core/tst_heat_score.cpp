/*
 * Tests HeatScoreModel::compute on seven feature values given in a fixed order, along with the
 * helpers that classify a score and name a confidence. Expected scores, temperature figures and
 * breakdown values are compared after rounding to three decimals. The data shows that the scaled
 * score is the raw weighted sum divided by three and then clamped to the range 0 to 1. Confidence
 * follows how many features are above 1.5. The alert threshold is inclusive, and confidence names
 * round-trip exactly.
 */
#include "core/heat/HeatScoreModel.h"

#include <QtTest>
#include <cmath>

using namespace hestal;

namespace {
// Maps the list to HeatFeatures by position, in the key order checked in temperatureAndBreakdown.
HeatFeatures features(const QList<double> &v)
{
    return {v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5), v.at(6)};
}

// Rounds to three decimals, so 0.70333 compares equal to 0.703.
double round3(double v)
{
    return std::round(v * 1000) / 1000;
}
} // namespace

// Registered so the enums can serve as data columns.
Q_DECLARE_METATYPE(hestal::HeatConfidence)
Q_DECLARE_METATYPE(hestal::HeatScoreClass)

class TestHeatScore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scenarios_data();
    void scenarios();
    void confidenceCounts_data();
    void confidenceCounts();
    void temperatureAndBreakdown();
    void thresholdIsInclusive();
    void scoreIsClamped();
    void scoreClasses_data();
    void scoreClasses();
    void confidenceNames_data();
    void confidenceNames();
};

void TestHeatScore::scenarios_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("score");
    QTest::addColumn<HeatConfidence>("confidence");
    QTest::addColumn<bool>("alert");
    // Score is raw divided by three: 2.110 / 3 = 0.703.
    QTest::newRow("typical heat") << QList<double>{2.5, 2.2, 1.8, 2, 2, 1.5, 1.8} << 2.110 << 0.703
                                  << HeatConfidence::High << true;
    // Only the delta_t value (3) and the thermal_gradient value (2.5) are above 1.5. Two features
    // give Low confidence and 0.742 / 3 = 0.247, which is no alert.
    QTest::newRow("fever only") << QList<double>{0.3, 0.1, 0.2, 3, 0.2, 2.5, 0.3} << 0.742 << 0.247
                                << HeatConfidence::Low << false;
    QTest::newRow("rest") << QList<double>{0.2, 0, 0.1, 0.1, 0.1, 0, 0.2} << 0.106 << 0.035
                          << HeatConfidence::Low << false;
    QTest::newRow("strong heat") << QList<double>{3, 3, 2.8, 2.5, 2.8, 2, 2.5} << 2.794 << 0.931
                                 << HeatConfidence::High << true;
    QTest::newRow("all at three") << QList<double>{3, 3, 3, 3, 3, 3, 3} << 3.000 << 1.000
                                  << HeatConfidence::High << true;
    QTest::newRow("all at zero") << QList<double>{0, 0, 0, 0, 0, 0, 0} << 0.000 << 0.000
                                 << HeatConfidence::Low << false;
}

void TestHeatScore::scenarios()
{
    QFETCH(QList<double>, values);
    QFETCH(double, raw);
    QFETCH(double, score);
    QFETCH(HeatConfidence, confidence);
    QFETCH(bool, alert);
    const HeatScoreResult r = HeatScoreModel::compute(features(values));
    QCOMPARE(round3(r.rawScore), raw);
    QCOMPARE(round3(r.heatScore), score);
    QCOMPARE(r.confidence, confidence);
    QCOMPARE(r.isAlert, alert);
}

void TestHeatScore::confidenceCounts_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<HeatConfidence>("confidence");
    // The count is strictly above 1.5, so 1.5 in every feature still gives Low.
    QTest::newRow("1.5 does not count")
        << QList<double>{1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5} << HeatConfidence::Low;
    QTest::newRow("five at 1.6, others zero")
        << QList<double>{1.6, 1.6, 1.6, 1.6, 1.6, 0, 0} << HeatConfidence::High;
    QTest::newRow("five at 1.6, weak features")
        << QList<double>{0, 0, 1.6, 1.6, 1.6, 1.6, 1.6} << HeatConfidence::High;
    // Entropy at 3 is a fifth feature above 1.5, which gives High.
    QTest::newRow("four plus a strong entropy")
        << QList<double>{1.6, 1.6, 1.6, 1.6, 0, 0, 3} << HeatConfidence::High;
    // Entropy at exactly 1.5 is not counted, so four features give Medium.
    QTest::newRow("exactly four") << QList<double>{1.6, 1.6, 1.6, 1.6, 0, 0, 1.5} << HeatConfidence::Medium;
    QTest::newRow("three") << QList<double>{3, 3, 3, 0, 0, 0, 0} << HeatConfidence::Medium;
    QTest::newRow("two") << QList<double>{3, 3, 0, 0, 0, 0, 0} << HeatConfidence::Low;
}

void TestHeatScore::confidenceCounts()
{
    QFETCH(QList<double>, values);
    QFETCH(HeatConfidence, confidence);
    QCOMPARE(HeatScoreModel::compute(features(values)).confidence, confidence);
}

void TestHeatScore::temperatureAndBreakdown()
{
    const HeatScoreResult r = HeatScoreModel::compute(features({2.5, 2.2, 1.8, 2, 2, 1.5, 1.8}));
    QCOMPARE(round3(r.correctedTemp), 39.1);
    QCOMPARE(round3(r.deltaT), 0.6);
    QCOMPARE(round3(r.thermalGradient), 0.15);

    QStringList keys;
    double weights = 0;
    for (const HeatFeatureResult &f : r.features) {
        keys << f.key;
        weights += f.weight;
        // Each contribution is exactly its weight times its normalized value.
        QCOMPARE(f.contribution, f.weight * f.normalized);
    }
    QCOMPARE(keys, (QStringList{QStringLiteral("activity_index"), QStringLiteral("mount_count"),
                                QStringLiteral("posture_ratio"), QStringLiteral("delta_t"),
                                QStringLiteral("gps_distance"), QStringLiteral("thermal_gradient"),
                                QStringLiteral("entropy")}));
    // The weights add up to 1. That is why every feature at 1.95 gives a raw score of 1.95.
    QCOMPARE(round3(weights), 1.0);
    // Activity has weight 0.28, and 0.28 × 2.5 shows that normalized equals the input here.
    QCOMPARE(r.features.at(0).contribution, 0.28 * 2.5);
    // raw keeps the input value, 1.5.
    QCOMPARE(r.features.at(5).raw, 1.5);

    // toJson writes the confidence as its upper-case name and nests each feature object under its
    // key.
    const QJsonObject json = r.toJson();
    QCOMPARE(json.value(QStringLiteral("confidence")).toString(), QString(QStringLiteral("HIGH")));
    QCOMPARE(json.value(QStringLiteral("features"))
                 .toObject()
                 .value(QStringLiteral("mount_count"))
                 .toObject()
                 .value(QStringLiteral("weight"))
                 .toDouble(),
             0.20);
    QVERIFY(json.value(QStringLiteral("is_alert")).toBool());
}

void TestHeatScore::thresholdIsInclusive()
{
    // Every feature at 1.95 scores 0.65 to the user: an alert, and red.
    const HeatScoreResult atThreshold =
        HeatScoreModel::compute(features({1.95, 1.95, 1.95, 1.95, 1.95, 1.95, 1.95}));
    // A raw score of 1.95 divided by 3 gives exactly 0.65. That is still an alert and still High,
    // so both bounds are inclusive.
    QCOMPARE(round3(atThreshold.heatScore), 0.65);
    QVERIFY(atThreshold.isAlert);
    QCOMPARE(heatScoreClass(atThreshold.heatScore), HeatScoreClass::High);

    const HeatScoreResult below =
        HeatScoreModel::compute(features({1.94, 1.94, 1.94, 1.94, 1.94, 1.94, 1.94}));
    // 1.94 / 3 ≈ 0.647 is below 0.65, so the result is Moderate and not an alert.
    QVERIFY(!below.isAlert);
    QCOMPARE(heatScoreClass(below.heatScore), HeatScoreClass::Moderate);

    // A stricter threshold turns the typical heat off.
    QVERIFY(!HeatScoreModel::compute(features({2.5, 2.2, 1.8, 2, 2, 1.5, 1.8}), 0.75).isAlert);
}

void TestHeatScore::scoreIsClamped()
{
    // A raw score of 5 gives 1.667, clamped to 1. A raw score of −2 is clamped to 0.
    QCOMPARE(HeatScoreModel::compute(features({5, 5, 5, 5, 5, 5, 5})).heatScore, 1.0);
    QCOMPARE(HeatScoreModel::compute(features({-2, -2, -2, -2, -2, -2, -2})).heatScore, 0.0);
}

void TestHeatScore::scoreClasses_data()
{
    QTest::addColumn<double>("score");
    QTest::addColumn<HeatScoreClass>("scoreClass");
    // High starts at 0.65 and Moderate at 0.4; anything below that is Low.
    QTest::newRow("1.0") << 1.0 << HeatScoreClass::High;
    QTest::newRow("0.65") << 0.65 << HeatScoreClass::High;
    QTest::newRow("0.649") << 0.649 << HeatScoreClass::Moderate;
    QTest::newRow("0.4") << 0.4 << HeatScoreClass::Moderate;
    QTest::newRow("0.399") << 0.399 << HeatScoreClass::Low;
    QTest::newRow("0") << 0.0 << HeatScoreClass::Low;
}

void TestHeatScore::scoreClasses()
{
    QFETCH(double, score);
    QFETCH(HeatScoreClass, scoreClass);
    QCOMPARE(heatScoreClass(score), scoreClass);
}

// heat_events keeps the confidence by name; a name it does not know reads as low.
void TestHeatScore::confidenceNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<HeatConfidence>("confidence");
    QTest::addColumn<bool>("roundTrip");
    QTest::newRow("HIGH") << "HIGH" << HeatConfidence::High << true;
    QTest::newRow("MEDIUM") << "MEDIUM" << HeatConfidence::Medium << true;
    QTest::newRow("LOW") << "LOW" << HeatConfidence::Low << true;
    // Name matching is case-sensitive, so "high" falls back to Low and cannot round-trip.
    QTest::newRow("lower case") << "high" << HeatConfidence::Low << false;
    QTest::newRow("empty") << "" << HeatConfidence::Low << false;
}

void TestHeatScore::confidenceNames()
{
    QFETCH(QString, name);
    QFETCH(HeatConfidence, confidence);
    QFETCH(bool, roundTrip);
    QCOMPARE(heatConfidenceFromName(name), confidence);
    // Only the three exact names are checked back through heatConfidenceName.
    if (roundTrip)
        QCOMPARE(heatConfidenceName(confidence), name);
}

QTEST_GUILESS_MAIN(TestHeatScore)
#include "tst_heat_score.moc"
