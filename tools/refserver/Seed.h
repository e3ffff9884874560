#pragma once
#include "ServerState.h"

namespace refserver {

struct SeedOptions {
    int animals = 0;
    int milkPerAnimal = 3;
    bool minimal = false; // farms, animals and milk only (the benchmark's shape)
    QString ownerId;
};

// A realistic herd: farms in real wilayas, animals of the usual breeds, and for the cows
// calvings, inseminations, milk records and health events. Deterministic for a given size.
void seedHerd(ServerState &state, const SeedOptions &options);

// The places seed farms are put in (also served by /regions).
struct SeedPlace {
    const char *wilayaId, *wilaya, *dairaId, *daira, *baladiyaId, *baladiya;
    double latitude, longitude;
};
const QList<SeedPlace> &seedPlaces();

} // namespace refserver
