#pragma once
#include "HerdModel.h"

// Writes a simulated herd's readings straight into the sensor_data table of an existing
// database, and the truth of its heats and fevers as JSON lines. Returns the exit code.
int runHerdMode(const HerdConfig &config, const QString &database, const QString &truthFile);
