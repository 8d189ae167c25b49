#include "server/realtime/Config.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace dorvek::realtime {

namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& out) {
    auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && next == text.data() + text.size();
}

bool ParseDouble(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string Config::Usage() {
    return "usage: dorvek-realtime [--listen ADDRESS:PORT] [--config FILE] [--rooms N] [--max-sessions N]\n"
           "                       [--session-timeout SECONDS] [--checksum-multiplier N] [--checksum-addend "
           "N]\n"
           "  defaults: --listen 127.0.0.1:36000 --rooms 64 --max-sessions 4096 --session-timeout 20\n";
}

bool Config::ApplyJson(const std::string& text, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "config: not a JSON object";
        return false;
    }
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
        if (j.contains("session_timeout")) sessionTimeoutSeconds = j["session_timeout"].get<double>();
        if (j.contains("checksum_multiplier"))
            checksumKey.multiplier = j["checksum_multiplier"].get<std::uint32_t>();
        if (j.contains("checksum_addend")) checksumKey.addend = j["checksum_addend"].get<std::uint32_t>();
        if (j.contains("unauthenticated_per_second"))
            unauthenticatedPerSecond = j["unauthenticated_per_second"].get<double>();
        if (j.contains("unauthenticated_burst"))
            unauthenticatedBurst = j["unauthenticated_burst"].get<double>();
    } catch (const std::exception& e) {
        error = std::string("config: ") + e.what();
        return false;
    }
    return true;
}

bool Config::Validate(std::string& error) const {
    if (rooms < 1 || rooms > 32767)
        error = "rooms must be 1..32767";
    else if (maxSessions < 1 || maxSessions > 32767)
        error = "max sessions must be 1..32767";
    else if (!(sessionTimeoutSeconds > 0))
        error = "session timeout must be positive";
    else if (checksumKey.multiplier >= 65536 || checksumKey.addend >= 65536)
        error = "checksum constants must be below 65536";
    else if (!(unauthenticatedPerSecond >= 0) || !(unauthenticatedBurst >= 1))
        error = "bad unauthenticated limits";
    else
        return true;
    return false;
}

std::optional<Config> Config::FromArgs(const std::vector<std::string>& args, std::string& error) {
    Config config;
    // The file first, so flags given anywhere on the line override it.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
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
        const std::string& value = args[++i];
        bool ok = true;
        if (flag == "--config") {
        } else if (flag == "--listen") {
            auto a = Address::Parse(value);
            ok = a.has_value();
            if (ok) config.listen = *a;
        } else if (flag == "--rooms") {
            ok = ParseNumber(value, config.rooms);
        } else if (flag == "--max-sessions") {
            ok = ParseNumber(value, config.maxSessions);
        } else if (flag == "--session-timeout") {
            ok = ParseDouble(value, config.sessionTimeoutSeconds);
        } else if (flag == "--checksum-multiplier") {
            ok = ParseNumber(value, config.checksumKey.multiplier);
        } else if (flag == "--checksum-addend") {
            ok = ParseNumber(value, config.checksumKey.addend);
        } else {
            error = "unknown flag " + flag;
            return std::nullopt;
        }
        if (!ok) {
            error = "bad value for " + flag + ": " + value;
            return std::nullopt;
        }
    }
    if (!config.Validate(error)) return std::nullopt;
    return config;
}

}  // namespace dorvek::realtime
