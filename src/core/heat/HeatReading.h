#pragma once
// One collar reading as the heat pipeline sees it: time, motion, posture, body temperature and
// position. Fields a collar did not send are 0, as the frame parser gives them.
#include <QtGlobal>

namespace hestal {

struct HeatReading {
    qint64 time = 0;                  // seconds since the epoch, UTC
    double ax = 0, ay = 0, az = 0;    // accelerometer, m/s²
    double gx = 0, gy = 0, gz = 0;    // gyroscope
    double anx = 0, any = 0, anz = 0; // pitch, roll and heading, degrees
    double temperature = 0;           // °C
    double latitude = 0, longitude = 0;
};

} // namespace hestal
