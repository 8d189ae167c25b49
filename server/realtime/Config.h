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
    // Seconds without any datagram after which a seated session is dropped and its seat freed.
    double sessionTimeoutSeconds = 20.0;
    // The same for a session in no room: a login nobody follows up must not hold a table entry long.
    double unseatedTimeoutSeconds = 5.0;
    // Shared with the game; deployments replace the development values.
    protocol::ChecksumKey checksumKey = protocol::kDevelopmentChecksumKey;
    // Answers to senders without a proven session (Expired, a failed login, any login), per source
    // address and per host (all ports of one IP together).
    double unauthenticatedPerSecond = 5.0;
    double unauthenticatedBurst = 10.0;
    double unauthenticatedHostPerSecond = 20.0;
    double unauthenticatedHostBurst = 40.0;
    // New sessions, per host and for the whole server.
    double newSessionsHostPerSecond = 5.0;
    double newSessionsHostBurst = 20.0;
    // New sessions per address block (a /24 of IPv4): many hosts of one network share it, so an
    // attacker with a network of addresses gets one block's budget, not one per address.
    double newSessionsBlockPerSecond = 10.0;
    double newSessionsBlockBurst = 40.0;
    double newSessionsPerSecond = 200.0;
    double newSessionsBurst = 400.0;
    // Player messages (unreliable, reliable, acknowledgements) one session may have relayed.
    double relaysPerSecond = 120.0;
    double relaysBurst = 240.0;
    // When a player asks for a seat and none is free, a seat whose session relayed no game message for
    // this long (a game sends at least one a second, parked or driving) is taken back: the session
    // ends, so a real client that was only paused logs in again and asks for a seat again.
    double idleSeatSeconds = 10.0;
    // Seats taken back for the players of one address block: an attacker's own sessions, asking for
    // seats from its blocks, cannot take back every idle seat before a player from elsewhere asks.
    double reclaimsBlockPerSecond = 1.0;
    double reclaimsBlockBurst = 4.0;
    // Private rooms (made with a code to share), numbered after the public ones; at most
    // kMaxPrivateRooms so one PrivateRooms reply lists them all. Each host may keep this many open at
    // once and make them at this rate.
    int privateRooms = 16;
    static constexpr int kMaxPrivateRooms = 120;
    double privateRoomsPerHost = 2.0;
    double reservesHostPerSecond = 0.1;
    double reservesHostBurst = 3.0;
    // Code attempts (JoinCode), per host, per address block and for the whole server: what bounds how
    // fast anyone can guess a live code (docs/protocol.md).
    double codeGuessesHostPerSecond = 0.5;
    double codeGuessesHostBurst = 5.0;
    double codeGuessesBlockPerSecond = 1.0;
    double codeGuessesBlockBurst = 10.0;
    double codeGuessesPerSecond = 20.0;
    double codeGuessesBurst = 40.0;
    // A session moves to a new address only after its old address has been silent this long.
    double moveQuietSeconds = 1.0;
    // Kernel receive and send buffer sizes of each socket, in bytes.
    int socketBufferBytes = 2 << 20;
    // Threads that receive, check and relay, each on its own socket of one SO_REUSEPORT port; 0: one
    // per core the process may run on, at most kMaxThreads.
    int threads = 0;
    static constexpr int kMaxThreads = 16;
    // With several threads, the kernel puts every relay straight on the socket of its room's thread
    // (a socket filter reads the room from the datagram), so no relay changes threads. Off, the kernel
    // spreads by source address and threads hand relays to the room's thread.
    bool steerByRoom = true;
    // The admin endpoint (GET /metrics, GET /health) on this loopback address; empty: none.
    std::string admin;
    // A relay that waited longer than this (in the kernel's buffer or the server's) is dropped and
    // counted instead of sent: under overload the room hears fewer, fresh states, never old ones.
    double maxRelayDelaySeconds = 0.05;
    // Past capacity: once relays have kept arriving older than `overloadRelayDelaySeconds` for
    // `overloadIntervalSeconds`, those older than it are dropped before any work (counted `shed`), so
    // rooms hear the freshest states instead of every copy about max_relay_delay old.
    double overloadRelayDelaySeconds = 0.005;
    double overloadIntervalSeconds = 0.01;

    // The thread count to run: `threads`, or the cores available when it is 0.
    int ResolvedThreads() const;

    // Reads --listen, --config, --rooms, --max-sessions, --session-timeout, --checksum-multiplier,
    // --checksum-addend, --socket-buffer-bytes, --threads, and --NAME VALUE for every number key of the file
    // with '-' for '_'
    // (--relays-per-second 200). On a bad flag or file returns nothing and sets `error`.
    static std::optional<Config> FromArgs(const std::vector<std::string>& args, std::string& error);
    // Applies the keys of a JSON object text ("listen", "rooms", "max_sessions", "session_timeout",
    // "checksum_multiplier", "checksum_addend" and the limits of docs/servers.md).
    bool ApplyJson(const std::string& text, std::string& error);
    // Checks ranges; false with a reason when a value cannot work.
    bool Validate(std::string& error) const;
    static std::string Usage();

  private:
    bool CheckLimits(std::string& error) const;
};

}  // namespace dorvek::realtime
