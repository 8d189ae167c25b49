/*
 * Builds the daemon's settings and refuses values outside their ranges. FromArgs starts from the
 * defaults in Config, feeds each --config file to ApplyJson, then walks the flags and hands the
 * result to Validate last. The kLimits table ties a file key to its field for the JSON reader, the
 * flag reader and the range check alike, so one new row serves all three. Reading checks form and
 * type but not ranges, so a Config filled by ApplyJson alone is still unchecked.
 */
#include "server/realtime/Config.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace dorvek::realtime {

namespace {

// The whole text must be the number: for "64x" from_chars stops at the x and the end test fails.
// Leading spaces, a plus sign, an empty text and a value that does not fit T are refused too.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
    auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && next == text.data() + text.size();
}

// std::stod throws when there is no number or it is out of range, and the catch turns that into
// false. It also accepts "nan", which the range checks refuse later.
bool ParseDouble(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        // "5s" uses one character of two, so it is refused rather than read as 5.
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// The number settings by file key; flags are the same names with '-' for '_'.
struct Limit {
    const char* key;
    double Config::*field;
};
// The spelling of a key matters: CheckLimits asks at least 1 of a key containing "burst" and
// anything above 0 of the others.
const Limit kLimits[] = {
    {"unseated_timeout", &Config::unseatedTimeoutSeconds},
    {"unauthenticated_per_second", &Config::unauthenticatedPerSecond},
    {"unauthenticated_burst", &Config::unauthenticatedBurst},
    {"unauthenticated_host_per_second", &Config::unauthenticatedHostPerSecond},
    {"unauthenticated_host_burst", &Config::unauthenticatedHostBurst},
    {"new_sessions_host_per_second", &Config::newSessionsHostPerSecond},
    {"new_sessions_host_burst", &Config::newSessionsHostBurst},
    {"new_sessions_block_per_second", &Config::newSessionsBlockPerSecond},
    {"new_sessions_block_burst", &Config::newSessionsBlockBurst},
    {"new_sessions_per_second", &Config::newSessionsPerSecond},
    {"new_sessions_burst", &Config::newSessionsBurst},
    {"relays_per_second", &Config::relaysPerSecond},
    {"relays_burst", &Config::relaysBurst},
    {"idle_seat_seconds", &Config::idleSeatSeconds},
    {"reclaims_block_per_second", &Config::reclaimsBlockPerSecond},
    {"reclaims_block_burst", &Config::reclaimsBlockBurst},
    {"move_quiet_seconds", &Config::moveQuietSeconds},
    {"private_rooms_per_host", &Config::privateRoomsPerHost},
    {"reserves_host_per_second", &Config::reservesHostPerSecond},
    {"reserves_host_burst", &Config::reservesHostBurst},
    {"code_guesses_host_per_second", &Config::codeGuessesHostPerSecond},
    {"code_guesses_host_burst", &Config::codeGuessesHostBurst},
    {"code_guesses_block_per_second", &Config::codeGuessesBlockPerSecond},
    {"code_guesses_block_burst", &Config::codeGuessesBlockBurst},
    {"code_guesses_per_second", &Config::codeGuessesPerSecond},
    {"code_guesses_burst", &Config::codeGuessesBurst},
    {"max_relay_delay", &Config::maxRelayDelaySeconds},
    {"overload_relay_delay", &Config::overloadRelayDelaySeconds},
    {"overload_interval", &Config::overloadIntervalSeconds},
};

std::string FlagName(const char* key) {
    std::string flag = std::string("--") + key;
    std::replace(flag.begin(), flag.end(), '_', '-');
    return flag;
}

}  // namespace

// A positive `threads` is returned as set, its upper bound being Validate's work. For 0 the
// affinity mask decides: 4 allowed cores give 4, 32 give 16.
int Config::ResolvedThreads() const {
    if (threads > 0) return threads;
    // The cores this process may use (a container or taskset may allow fewer than the machine has).
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Stays 1 when the affinity call fails, so there is still a thread to run.
    int available = 1;
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) available = CPU_COUNT(&cpus);
    return std::clamp(available, 1, kMaxThreads);
}

// The defaults in this text are typed out, not read from Config, so a changed default or
// kMaxThreads must be changed here too.
std::string Config::Usage() {
    return "usage: dorvek-realtime [--listen ADDRESS:PORT] [--config FILE] [--rooms N] [--max-sessions N]\n"
           "                       [--private-rooms N] [--session-timeout SECONDS] [--checksum-multiplier N] "
           "[--checksum-addend "
           "N]\n"
           "                       [--threads N] [--admin 127.0.0.1:PORT] [--unseated-timeout S]\n"
           "                       [--relays-per-second N] ... "
           "(docs/servers.md)\n"
           "  defaults: --listen 127.0.0.1:36000 --rooms 64 --private-rooms 16 --max-sessions 4096\n"
           "            --session-timeout 20\n"
           "            --threads 0 (one per core, at most 16)\n";
}

// An absent key leaves its field as it was, and an unknown key is ignored. On failure the keys
// applied before the bad one stay changed, so the caller must drop the object, as FromArgs does.
bool Config::ApplyJson(const std::string& text, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "config: not a JSON object";
        return false;
    }
    // get<T>() throws on a value of the wrong JSON type, such as text for "rooms"; the catch below
    // turns that into `error`.
    try {
        if (j.contains("listen")) {
            auto a = Address::Parse(j["listen"].get<std::string>());
            if (!a) {
                error = "config: listen must be ADDRESS:PORT";
                return false;
            }
            listen = *a;
        }
        if (j.contains("rooms")) rooms = j["rooms"].get<int>();
        if (j.contains("max_sessions")) maxSessions = j["max_sessions"].get<int>();
        if (j.contains("private_rooms")) privateRooms = j["private_rooms"].get<int>();
        if (j.contains("session_timeout")) sessionTimeoutSeconds = j["session_timeout"].get<double>();
        if (j.contains("checksum_multiplier"))
            checksumKey.multiplier = j["checksum_multiplier"].get<std::uint32_t>();
        if (j.contains("checksum_addend")) checksumKey.addend = j["checksum_addend"].get<std::uint32_t>();
        if (j.contains("socket_buffer_bytes")) socketBufferBytes = j["socket_buffer_bytes"].get<int>();
        if (j.contains("threads")) threads = j["threads"].get<int>();
        if (j.contains("steer_by_room")) steerByRoom = j["steer_by_room"].get<bool>();
        if (j.contains("admin")) admin = j["admin"].get<std::string>();
        // The key is looked up first because operator[] on a non-const object would insert a null
        // for a missing one.
        for (const Limit& l : kLimits)
            if (j.contains(l.key)) this->*l.field = j[l.key].get<double>();
    } catch (const std::exception& e) {
        error = std::string("config: ") + e.what();
        return false;
    }
    return true;
}

// The first failing test sets `error`. The 32767 bounds keep room numbers and session ids within
// int16_t: 32760 rooms with 16 private ones make 32776 and are refused. Both room counts are
// bounded before they are added, so the sum cannot overflow.
bool Config::Validate(std::string& error) const {
    if (rooms < 1 || rooms > 32767)
        error = "rooms must be 1..32767";
    else if (privateRooms < 0 || privateRooms > kMaxPrivateRooms || rooms + privateRooms > 32767)
        error = "private rooms must be 0.." + std::to_string(kMaxPrivateRooms) +
                " (and with rooms at most 32767)";
    else if (maxSessions < 1 || maxSessions > 32767)
        error = "max sessions must be 1..32767";
    else if (!(sessionTimeoutSeconds > 0))
        error = "session timeout must be positive";
    else if (checksumKey.multiplier >= 65536 || checksumKey.addend >= 65536)
        error = "checksum constants must be below 65536";
    else if (socketBufferBytes < 65536)
        error = "socket buffer must be at least 65536 bytes";
    else if (threads < 0 || threads > kMaxThreads)
        error = "threads must be 0 (one per core) to " + std::to_string(kMaxThreads);
    else
        return CheckLimits(error);
    return false;
}

bool Config::CheckLimits(std::string& error) const {
    for (const Limit& l : kLimits) {
        const double v = this->*l.field;
        // Bursts must let one datagram through; rates and times must be positive numbers.
        const bool burst = std::string(l.key).find("burst") != std::string::npos;
        // Negated comparisons make NaN fail as well, since it compares false with everything. A
        // relays_burst of 0.5 is refused where a relays_per_second of 0.5 passes.
        if (!(burst ? v >= 1 : v > 0) || v > 1e9) {
            error = std::string(l.key) + (burst ? " must be at least 1" : " must be positive");
            return false;
        }
    }
    return true;
}

// Expects the arguments without the program name, since the first element is read as a flag.
std::optional<Config> Config::FromArgs(const std::vector<std::string>& args, std::string& error) {
    Config config;
    // The file first, so flags given anywhere on the line override it.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        // Several files apply in the order given, later ones overriding earlier ones. A --config
        // at the very end has no value and falls outside this loop; the second pass reports it.
        if (args[i] != "--config") continue;
        std::ifstream in(args[i + 1]);
        if (!in) {
            error = "cannot read config file " + args[i + 1];
            return std::nullopt;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!config.ApplyJson(text.str(), error)) return std::nullopt;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (i + 1 >= args.size()) {
            error = "missing value after " + flag;
            return std::nullopt;
        }
        // The next argument is the value whatever it looks like, so "--rooms --threads" fails as a
        // bad number.
        const std::string& value = args[++i];
        bool ok = true;
        // The first pass has applied the file; this empty branch keeps the flag from being
        // reported as unknown.
        if (flag == "--config") {
        } else if (flag == "--listen") {
            auto a = Address::Parse(value);
            ok = a.has_value();
            if (ok) config.listen = *a;
        } else if (flag == "--rooms") {
            ok = ParseNumber(value, config.rooms);
        } else if (flag == "--private-rooms") {
            ok = ParseNumber(value, config.privateRooms);
        } else if (flag == "--max-sessions") {
            ok = ParseNumber(value, config.maxSessions);
        } else if (flag == "--session-timeout") {
            ok = ParseDouble(value, config.sessionTimeoutSeconds);
        } else if (flag == "--checksum-multiplier") {
            ok = ParseNumber(value, config.checksumKey.multiplier);
        } else if (flag == "--checksum-addend") {
            ok = ParseNumber(value, config.checksumKey.addend);
        } else if (flag == "--socket-buffer-bytes") {
            ok = ParseNumber(value, config.socketBufferBytes);
        } else if (flag == "--threads") {
            ok = ParseNumber(value, config.threads);
        } else if (flag == "--admin") {
            config.admin = value;
        } else if (flag == "--steer-by-room") {
            ok = value == "true" || value == "false";
            config.steerByRoom = value == "true";
        } else {
            const Limit* limit = nullptr;
            for (const Limit& l : kLimits)
                if (flag == FlagName(l.key)) limit = &l;
            if (limit == nullptr) {
                error = "unknown flag " + flag;
                return std::nullopt;
            }
            ok = ParseDouble(value, config.*(limit->field));
        }
        if (!ok) {
            error = "bad value for " + flag + ": " + value;
            return std::nullopt;
        }
    }
    // Ranges wait until both passes are done, so a flag can replace a bad value of the file:
    // "rooms": 0 with --rooms 8 passes.
    if (!config.Validate(error)) return std::nullopt;
    return config;
}

}  // namespace dorvek::realtime
