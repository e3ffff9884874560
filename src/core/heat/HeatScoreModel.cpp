/*
 * Turns seven normalised features into a heat score. compute walks the fixed feature table,
 * weights each input and sums the contributions, then scales the sum into [0, 1], compares it with
 * the alert threshold and counts strong signs for the confidence. toJson gives the same result
 * feature by feature. The free functions class a score and convert confidence to and from the
 * names heat_events stores. Every bound is compared with a small tolerance, so rounding in the
 * sums never puts a score below a bound it visibly meets.
 */
#include "core/heat/HeatScoreModel.h"

#include <algorithm>

namespace hestal {

namespace {
// Scores are sums of decimal weights; a score the user reads as 0.650 must count as 0.65.
constexpr double kTolerance = 1e-9;

bool atLeast(double value, double bound)
{
    // Example: weights that add to 0.65 may sum to 0.6499999999999999; that still counts as at
    // least 0.65.
    return value >= bound - kTolerance;
}
} // namespace

const std::array<HeatFeatureDef, 7> &HeatScoreModel::features()
{
    // Built once, on the first call. Each entry's member pointer tells compute which field of
    // HeatFeatures to read, and the seven weights add up to exactly 1.00.
    static const std::array<HeatFeatureDef, 7> specs{{
        {"activity", "activity_index", "activity_index", 0.28, &HeatFeatures::activity},
        {"mounts", "mount_count", "mount_count", 0.20, &HeatFeatures::mounts},
        {"posture", "posture_ratio", "posture_ratio", 0.16, &HeatFeatures::posture},
        {"delta_t", "delta_t", "delta_t", 0.14, &HeatFeatures::deltaT},
        {"distance", "gps_distance", "gps_distance", 0.12, &HeatFeatures::distance},
        {"gradient", "thermal_gradient", "dt_dt", 0.06, &HeatFeatures::gradient},
        {"entropy", "entropy", "entropy", 0.04, &HeatFeatures::entropy},
    }};
    return specs;
}

HeatScoreResult HeatScoreModel::compute(const HeatFeatures &input, double alertThreshold)
{
    HeatScoreResult r;
    int strongSigns = 0;
    for (const HeatFeatureDef &def : features()) {
        HeatFeatureResult f;
        f.key = QLatin1String(def.key);
        f.raw = input.*def.value;
        f.normalized = f.raw; // inputs already arrive on the 0–3 scale
        f.weight = def.weight;
        f.contribution = def.weight * f.normalized;
        r.rawScore += f.contribution;
        if (f.normalized > kStrongSign)
            ++strongSigns;
        r.features.append(f);
    }
    // The weights sum to 1, so inputs on the 0–3 scale give a raw score of at most 3, and dividing
    // by 3 maps it to [0, 1]. Example: every feature at 2 gives a raw score of 2.0 and a score of
    // 0.667. That is an alert at the default 0.65 and, with all seven above 1.5, high confidence.
    r.heatScore = std::clamp(r.rawScore / 3.0, 0.0, 1.0);
    r.isAlert = atLeast(r.heatScore, alertThreshold);
    r.confidence = strongSigns >= 5   ? HeatConfidence::High
                   : strongSigns >= 3 ? HeatConfidence::Medium
                                      : HeatConfidence::Low;
    // The thermal outputs are rescaled from the normalised inputs. A ΔT input of 2 gives 0.6 °C
    // and a corrected temperature of 39.1 °C, and a gradient input of 2 gives 0.2.
    r.deltaT = kDegreesPerUnit * input.deltaT;
    r.correctedTemp = kBaselineTemp + r.deltaT;
    r.thermalGradient = kGradientPerUnit * input.gradient;
    return r;
}

QJsonObject HeatScoreResult::toJson() const
{
    QJsonObject featureMap;
    for (const HeatFeatureResult &f : features)
        featureMap.insert(f.key, QJsonObject{{QStringLiteral("raw"), f.raw},
                                             {QStringLiteral("normalized"), f.normalized},
                                             {QStringLiteral("contribution"), f.contribution},
                                             {QStringLiteral("weight"), f.weight}});
    return QJsonObject{{QStringLiteral("heat_score"), heatScore},
                       {QStringLiteral("raw_score"), rawScore},
                       {QStringLiteral("features"), featureMap},
                       {QStringLiteral("is_alert"), isAlert},
                       {QStringLiteral("confidence"), heatConfidenceName(confidence)},
                       {QStringLiteral("corrected_temp"), correctedTemp},
                       {QStringLiteral("delta_t"), deltaT},
                       {QStringLiteral("thermal_gradient"), thermalGradient}};
}

HeatScoreClass heatScoreClass(double heatScore)
{
    // The same tolerance as the alert, so a score shown as 0.650 is classed high.
    if (atLeast(heatScore, 0.65))
        return HeatScoreClass::High;
    if (atLeast(heatScore, 0.4))
        return HeatScoreClass::Moderate;
    return HeatScoreClass::Low;
}

QString heatConfidenceName(HeatConfidence confidence)
{
    switch (confidence) {
    case HeatConfidence::High:
        return QStringLiteral("HIGH");
    case HeatConfidence::Medium:
        return QStringLiteral("MEDIUM");
    case HeatConfidence::Low:
        break;
    }
    return QStringLiteral("LOW");
}

HeatConfidence heatConfidenceFromName(const QString &name)
{
    // An exact, case-sensitive match: an empty or unknown name reads back as low.
    if (name == QLatin1String("HIGH"))
        return HeatConfidence::High;
    if (name == QLatin1String("MEDIUM"))
        return HeatConfidence::Medium;
    return HeatConfidence::Low;
}

} // namespace hestal
