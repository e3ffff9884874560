#pragma once
// A cow's own habits, hour by hour: for each hour of her local day, a slowly moving mean and
// spread of every signal. Heat is what departs from her habits at that hour, so a cow that
// always walks to the trough at seven is not in heat at seven.
#include "core/heat/HeatSignals.h"

#include <QJsonObject>
#include <array>

namespace hestal {

enum class HeatSignal { Activity, Mounts, Standing, Temperature, Slope, Distance, Entropy };
inline constexpr int kHeatSignalCount = 7;

class HeatBaseline {
public:
    // `samplesRemembered`: how many updates of one hour the means mostly reflect (a week of
    // windows stepped every 15 minutes is 28 updates an hour).
    explicit HeatBaseline(double samplesRemembered = 28);

    struct Stat {
        double mean = 0;
        double variance = 0;
        int count = 0;
    };

    // Folds a window's signals into the hour's statistics. Values far from the hour's habits are
    // pulled in to three spreads first, so one odd window moves the baseline little.
    void update(int hour, const HeatSignals &s);
    [[nodiscard]] const Stat &stat(int hour, HeatSignal signal) const;
    // Standard score of `value` at `hour`, with the spread never taken below `floor`.
    [[nodiscard]] double zScore(int hour, HeatSignal signal, double value, double floor) const;
    // Updates the hour has seen.
    [[nodiscard]] int samples(int hour) const;

    [[nodiscard]] QJsonObject toJson() const;
    // A stored baseline; a malformed one gives an empty baseline.
    [[nodiscard]] static HeatBaseline fromJson(const QJsonObject &json, double samplesRemembered = 28);

private:
    void fold(Stat &s, double value);
    double m_alpha;
    std::array<std::array<Stat, kHeatSignalCount>, 24> m_hours{};
};

} // namespace hestal
