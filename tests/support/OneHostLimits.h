#pragma once
// Every client of a realtime load test comes from 127.0.0.1 and sends as fast as the server takes it,
// so the budgets that bound one honest host are lifted: in a Config for a server in the same process,
// or as flags for the daemon.

#include <string>
#include <vector>

#include "server/realtime/Config.h"

namespace dorvek::test {

struct LiftedLimit {
    const char* flag;
    double realtime::Config::*field;
    const char* value;
};

inline constexpr LiftedLimit kLiftedLimits[] = {
    {"--relays-per-second", &realtime::Config::relaysPerSecond, "1e9"},
    {"--relays-burst", &realtime::Config::relaysBurst, "1e9"},
    {"--new-sessions-per-second", &realtime::Config::newSessionsPerSecond, "1e6"},
    {"--new-sessions-burst", &realtime::Config::newSessionsBurst, "1e6"},
    {"--new-sessions-host-per-second", &realtime::Config::newSessionsHostPerSecond, "1e6"},
    {"--new-sessions-host-burst", &realtime::Config::newSessionsHostBurst, "1e6"},
    {"--new-sessions-block-per-second", &realtime::Config::newSessionsBlockPerSecond, "1e6"},
    {"--new-sessions-block-burst", &realtime::Config::newSessionsBlockBurst, "1e6"},
    {"--unauthenticated-host-per-second", &realtime::Config::unauthenticatedHostPerSecond, "1e6"},
    {"--unauthenticated-host-burst", &realtime::Config::unauthenticatedHostBurst, "1e6"},
    {"--unauthenticated-per-second", &realtime::Config::unauthenticatedPerSecond, "1e6"},
    {"--unauthenticated-burst", &realtime::Config::unauthenticatedBurst, "1e6"},
};

inline void LiftOneHostLimits(realtime::Config& config) {
    for (const LiftedLimit& l : kLiftedLimits) config.*l.field = std::stod(l.value);
}

inline std::vector<std::string> LiftedOneHostLimitFlags() {
    std::vector<std::string> flags;
    for (const LiftedLimit& l : kLiftedLimits) flags.insert(flags.end(), {l.flag, l.value});
    return flags;
}

}  // namespace dorvek::test
