#pragma once
// The heat (oestrus) score: a weighted sum of seven behavioural and thermal signals, each on a
// normalised 0–3 scale, turned into a score in [0, 1], an alert decision and a confidence class.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>

namespace hestal {

struct HeatFeatures {
    double activity = 0;
    double mounts = 0;
    double posture = 0;
    double deltaT = 0;
    double distance = 0;
    double gradient = 0;
    double entropy = 0;
};

struct HeatFeatureDef {
    const char *input;  // input name: activity, mounts, ...
    const char *key;    // feature key of the result: activity_index, mount_count, ...
    const char *column; // column of heat_events
    double weight;
    double HeatFeatures::*value;
};

// Confidence of a score, from the number of strong signs; stored in heat_events by its name.
enum class HeatConfidence { Low, Medium, High };

struct HeatFeatureResult {
    QString key;
    double raw = 0;
    double normalized = 0;
    double contribution = 0;
    double weight = 0;
};

struct HeatScoreResult {
    double heatScore = 0;
    double rawScore = 0;
    QList<HeatFeatureResult> features; // in display order
    bool isAlert = false;
    HeatConfidence confidence = HeatConfidence::Low;
    double correctedTemp = 0;
    double deltaT = 0;
    double thermalGradient = 0;

    QJsonObject toJson() const;
};

class HeatScoreModel {
public:
    static constexpr double kDefaultAlertThreshold = 0.65;
    static constexpr double kBaselineTemp = 38.5;   // °C, default thermal baseline
    static constexpr double kDegreesPerUnit = 0.3;  // °C per unit of normalised ΔT
    static constexpr double kGradientPerUnit = 0.1; // per unit of normalised gradient
    static constexpr double kStrongSign = 1.5;      // a feature counts for confidence above this

    // The seven features in display order, with their weights (summing to 1).
    static const std::array<HeatFeatureDef, 7> &features();

    static HeatScoreResult compute(const HeatFeatures &input, double alertThreshold = kDefaultAlertThreshold);
};

// The class every display of a heat score shows it in: high from 0.65, moderate from 0.4, low
// below.
enum class HeatScoreClass { Low, Moderate, High };
HeatScoreClass heatScoreClass(double heatScore);

// "HIGH", "MEDIUM" or "LOW", as heat_events stores it.
QString heatConfidenceName(HeatConfidence confidence);
// The stored name read back; anything else counts as low.
HeatConfidence heatConfidenceFromName(const QString &name);

} // namespace hestal
