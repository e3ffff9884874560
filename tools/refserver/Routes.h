#pragma once
#include "Faults.h"
#include "ServerState.h"

#include <atomic>

namespace httplib {
class Server;
}

namespace refserver {

// The API under /api/v1 (auth, sync, regions, health) and, when `admin` is set, the test
// endpoints under /__admin (records, fault rules, counters).
void installRoutes(httplib::Server &server, ServerState &state, Faults &faults, bool admin,
                   const std::atomic_bool &stopping);

} // namespace refserver
