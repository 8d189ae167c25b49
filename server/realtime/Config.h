#pragma once
// Settings of the realtime daemon: defaults, a JSON config file, then command-line flags (flags win).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/common/Protocol.h"
#include "server/realtime/Address.h"

namespace dorvek::realtime {

struct Config {
    Address listen{0x7F000001u, protocol::kDefaultServerPort};
    int rooms = 64;
    int maxSessions = 4096;
    // Seconds without any datagram after which a session is dropped and its seat freed.
    double sessionTimeoutSeconds = 20.0;
    // Shared with the game; deployments replace the development values.
    protocol::ChecksumKey checksumKey = protocol::kDevelopmentChecksumKey;
    // Replies to unauthenticated senders (Expired, a failed login), per source address.
    double unauthenticatedPerSecond = 5.0;
    double unauthenticatedBurst = 10.0;

    // Reads --listen, --config, --rooms, --max-sessions, --session-timeout, --checksum-multiplier,
    // --checksum-addend. On a bad flag or file returns nothing and sets `error`.
    static std::optional<Config> FromArgs(const std::vector<std::string>& args, std::string& error);
    // Applies the keys of a JSON object text ("listen", "rooms", "max_sessions", "session_timeout",
    // "checksum_multiplier", "checksum_addend", "unauthenticated_per_second", "unauthenticated_burst").
    bool ApplyJson(const std::string& text, std::string& error);
    // Checks ranges; false with a reason when a value cannot work.
    bool Validate(std::string& error) const;
    static std::string Usage();
};

}  // namespace dorvek::realtime
