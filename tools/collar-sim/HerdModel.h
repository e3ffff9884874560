#pragma once
// A herd's collars over days, for measuring heat detection against a known truth: each cow has
// her own daily rhythm (grazing bouts morning and evening, lying at night and after midday),
// a body temperature with a daily swing, sensor noise, missing readings and GPS jumps, heats of
// known onset and length about every 21 days, and now and then a fever that is not a heat.
#include "core/heat/HeatReading.h"

#include <QList>
#include <QString>
#include <random>
#include <vector>

struct HerdHeat {
    int cow = 0;
    qint64 onset = 0;   // seconds since the epoch, UTC
    qint64 seconds = 0; // length of standing heat
};

struct HerdFever {
    int cow = 0;
    qint64 onset = 0;
    qint64 seconds = 0;
};

struct HerdConfig {
    int cows = 50;
    qint64 start = 0; // seconds since the epoch, UTC
    int days = 30;
    int intervalSeconds = 300; // one reading per collar every five minutes
    quint32 seed = 1;
    double farmLat = 36.7525, farmLon = 3.0420;
    int utcOffsetMinutes = 60;
};

class HerdModel {
public:
    explicit HerdModel(HerdConfig config);

    [[nodiscard]] const QList<HerdHeat> &heats() const { return m_heats; }
    [[nodiscard]] const QList<HerdFever> &fevers() const { return m_fevers; }
    [[nodiscard]] const HerdConfig &config() const { return m_config; }

    // Every reading of one cow, in time order (missing readings are left out).
    [[nodiscard]] std::vector<hestal::HeatReading> readings(int cow) const;
    // The truth as JSON lines: {"kind":"heat"|"fever","cow":N,"onset":"…Z","hours":H}.
    [[nodiscard]] QByteArray truthJsonLines() const;

private:
    HerdConfig m_config;
    QList<HerdHeat> m_heats;
    QList<HerdFever> m_fevers;
};
