#pragma once
#include <QByteArray>
#include <QDateTime>
#include <random>

// Plausible, drifting readings of one collar: a cow grazing near the farm (now and then
// wandering outside it), body temperature around 38.5 °C with occasional heat episodes,
// battery charged by the solar panel in daylight, and motion values that rise in heat.
class CollarModel {
public:
    enum class Format { Json, KeyValue, Csv };

    CollarModel(int number, double farmLat, double farmLon, quint32 seed);
    // Advances the collar by one reading and returns it in `format`.
    QByteArray nextReading(Format format, const QDateTime &now);

private:
    double gauss(double sigma) { return std::normal_distribution<double>(0.0, sigma)(m_rng); }
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(m_rng); }
    void step(const QDateTime &now);

    std::mt19937 m_rng;
    double m_farmLat, m_farmLon;
    double m_east = 0, m_north = 0; // metres from the farm centre
    int m_wanderLeft = 0;
    double m_wanderHeading = 0;
    int m_heatLeft = 0;
    double m_temperature = 38.5;
    double m_charge = 80;
    double m_pv = 0;
    double m_heading = 0;
    double m_ax = 0, m_ay = 0, m_az = 9.81, m_gx = 0, m_gy = 0, m_gz = 0, m_anx = 0, m_any = 0;
    int m_year = 2025;
};
