/*
 * Turns command-line flags and config file text into a ServerSettings, starting from its defaults.
 * Both sources end in ApplySetting, which maps one key to one field and checks its range, so a key
 * added there works as a flag and as a config line alike. Files are applied in a first pass and
 * flags in a second, and a later value replaces an earlier one. The first error stops the work,
 * and its message gains the line number and the file name as it passes up through the callers.
 */
#include "server/web/ServerSettings.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/web/Secrets.h"

namespace dorvek::web {

namespace {

// Cuts blanks at both ends and keeps inner ones: for "  a b " the first and last kept positions
// are 2 and 4, so substr(2, 3) gives "a b". Text of blanks only gives "".
std::string Trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Accepts only text that is a number from end to end: "80x" stops before the end, and empty text,
// a leading space or a "+" fail at once. Both bounds are inclusive, and `out` keeps its old value
// on failure.
template <typename T>
bool ParseNumber(const std::string& text, T& out, T min, T max) {
    T v{};
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < min || v > max) return false;
    out = v;
    return true;
}

// Splits at the last colon, so a host that itself holds colons stays whole: "[::1]:80" gives
// "[::1]" and 80. An empty host is refused, port 0 is accepted, and neither output changes unless
// both parts are good.
bool ParseListen(const std::string& value, std::string& host, int& port) {
    std::size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    int number = 0;
    if (!ParseNumber(value.substr(colon + 1), number, 0, 65535)) return false;
    host = value.substr(0, colon);
    port = number;
    return true;
}

bool ParseSeconds(const std::string& text, double& out) {
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The range test is negated as a whole because from_chars also reads "nan": each comparison
    // with NaN is false, so this form refuses it, where v < 0.1 || v > 86400 would let it through.
    if (ec != std::errc() || p != text.data() + text.size() || !(v >= 0.1 && v <= 86400)) return false;
    out = v;
    return true;
}

}  // namespace

std::string ServerSettings::ConfigsFolder() const {
    if (!configsDir.empty()) return configsDir;
    return (std::filesystem::path(dataDir) / "configs").string();
}

// Sets `ok` in the matching branch and reports a bad value once at the end. `error` is written
// only on failure.
bool ApplySetting(ServerSettings& s, const std::string& key, const std::string& value, std::string& error) {
    bool ok = true;
    if (key == "listen") {
        ok = ParseListen(value, s.host, s.port);
    } else if (key == "admin-listen") {
        // The metrics and health port: loopback only (it tells anyone who asks how the server runs).
        ok = ParseListen(value, s.adminHost, s.adminPort) && IsLoopbackHost(s.adminHost);
    } else if (key == "header-seconds") {
        ok = ParseSeconds(value, s.headerSeconds);
    } else if (key == "body-seconds") {
        ok = ParseSeconds(value, s.bodySeconds);
    } else if (key == "idle-seconds") {
        ok = ParseSeconds(value, s.idleSeconds);
    } else if (key == "max-connections") {
        // The type is spelled out because the int bounds and the size_t field would otherwise
        // deduce different types for T and not compile.
        ok = ParseNumber<std::size_t>(value, s.maxConnections, 16, 1000000);
    } else if (key == "log-max-bytes") {
        // The shift is made on a 64-bit one, since 1 << 40 does not fit an int. The limit is 1
        // TiB.
        ok = ParseNumber<std::uint64_t>(value, s.logMaxBytes, 0, std::uint64_t(1) << 40);
    } else if (key == "log-keep") {
        ok = ParseNumber(value, s.logKeep, 0, 1000);
    } else if (key == "base-path") {
        s.basePath = value;
        // Ensures the leading and trailing "/" that basePath promises: "game" becomes "/game/". An
        // empty value becomes "/" here, so back() below has a character to read and no second
        // slash is added.
        if (s.basePath.empty() || s.basePath.front() != '/') s.basePath.insert(0, "/");
        if (s.basePath.back() != '/') s.basePath.push_back('/');
    } else if (key == "data") {
        s.dataDir = value;
    } else if (key == "configs") {
        s.configsDir = value;
    } else if (key == "database") {
        s.databaseUrl = value;
    } else if (key == "sqlite-file") {
        s.sqliteFile = value;
    } else if (key == "log") {
        s.logFile = value;
    } else if (key == "threads") {
        ok = ParseNumber(value, s.threads, 1, 256);
    } else if (key == "max-body-bytes") {
        ok = ParseNumber<std::size_t>(value, s.maxBodyBytes, 1024, std::size_t(1) << 30);
    } else if (key == "max-data-bytes") {
        ok = ParseNumber<std::size_t>(value, s.maxDataBytes, 16, std::size_t(1) << 28);
    } else if (key == "score-hash-prefix") {
        s.scoreHash.prefix = value;
    } else if (key == "score-hash-separator") {
        s.scoreHash.separator = value;
    } else if (key == "score-hash-separator2") {
        s.scoreHash.separator2 = value;
    } else if (key == "league-salt") {
        s.scoreHash.salt = value;
    } else if (key == "token-secret") {
        ok = value.size() >= 16;
    } else if (key == "password-key") {
        ok = value.size() >= 16;
    } else if (key == "token-key-file") {
        s.tokenKeyFile = value;
    } else if (key == "allow-development-keys") {
        ok = value == "true" || value == "false";
        s.allowDevelopmentKeys = value == "true";
    } else if (key == "password-iterations") {
        ok = ParseNumber(value, s.passwordIterations, 1, 10'000'000);
    } else if (key == "leagues") {
        // The list replaces the default league instead of adding to it. Empty items are dropped,
        // so "a, ,b" gives two leagues, while a value with no names at all, such as ",", is
        // refused.
        s.leagues.clear();
        std::stringstream in(value);
        std::string item;
        while (std::getline(in, item, ',')) {
            item = Trim(item);
            if (!item.empty()) s.leagues.push_back(item);
        }
        ok = !s.leagues.empty();
    } else if (key == "league-epoch") {
        ok = ParseNumber<std::int64_t>(value, s.leagueEpoch, 0, std::int64_t(1) << 40);
    } else if (key == "league-duration") {
        ok = ParseNumber(value, s.leagueDurationSeconds, 60, 365 * 24 * 3600);
    } else if (key == "league-max-points") {
        ok = ParseNumber(value, s.maxLeaguePointsPerPost, 1, 1'000'000);
    } else if (key == "league-min-post-seconds") {
        ok = ParseNumber(value, s.leagueMinPostSeconds, 0, 24 * 3600);
    } else if (key == "leaderboard-last") {
        ok = ParseNumber(value, s.leaderboardLastCount, 0, 1000);
    } else if (key == "leaderboard-list") {
        ok = ParseNumber(value, s.leaderboardListCount, 1, 10000);
    } else if (key == "nickname-min") {
        ok = ParseNumber(value, s.nicknameMinLength, 1, 64);
    } else if (key == "nickname-max") {
        ok = ParseNumber(value, s.nicknameMaxLength, 1, 256);
    } else if (key == "transfer-failures") {
        ok = ParseNumber(value, s.transferFailuresBeforeLock, 1, 1000);
    } else if (key == "transfer-lock-seconds") {
        ok = ParseNumber(value, s.transferLockSeconds, 0, 86400);
    } else {
        // Returns at once so that the "bad value" message below does not replace this one.
        error = "unknown setting \"" + key + "\"";
        return false;
    }
    // The two secrets are checked for length above and only then taken.
    if (ok && key == "token-secret") s.tokenSecret = value;
    if (ok && key == "password-key") s.passwordKey = value;
    if (!ok) error = "bad value for \"" + key + "\"";
    return ok;
}

// Applies lines in order and stops at the first bad one; settings from the lines before it stay
// changed.
bool ApplyConfigText(ServerSettings& settings, const std::string& text, std::string& error) {
    std::stringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the file.
        ++number;
        // A "#" cuts the line wherever it stands, inside a value too: "log = a#b" sets "a".
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        // Only the first "=" separates key from value, so a value such as a URL with "?x=y" keeps
        // its own.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(number) + ": expected key = value";
            return false;
        }
        std::string e;
        if (!ApplySetting(settings, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), e)) {
            error = "line " + std::to_string(number) + ": " + e;
            return false;
        }
    }
    return true;
}

std::optional<ServerSettings> ParseServerArguments(const std::vector<std::string>& args, std::string& error) {
    ServerSettings s;
    // The config file comes first so that flags override it wherever they stand.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        // A "--config" standing last has no value to read here; the loop bound leaves it to the
        // second pass, which reports the missing value.
        if (args[i] != "--config") continue;
        std::ifstream file(args[i + 1]);
        if (!file) {
            error = "cannot read config file " + args[i + 1];
            return std::nullopt;
        }
        std::stringstream text;
        text << file.rdbuf();
        if (!ApplyConfigText(s, text.str(), error)) {
            error = args[i + 1] + ": " + error;
            return std::nullopt;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        if (a.rfind("--", 0) != 0) {
            error = "unexpected argument " + a;
            return std::nullopt;
        }
        std::string key = a.substr(2), value;
        std::size_t eq = key.find('=');
        // Both "--threads=4" and "--threads 4" are accepted. In the second form the next argument
        // is taken as the value whatever it looks like, so a true/false setting needs its word as
        // well.
        if (eq != std::string::npos) {
            value = key.substr(eq + 1);
            key = key.substr(0, eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            error = "missing value for " + a;
            return std::nullopt;
        }
        // Skipped only after its value was consumed; otherwise the file name would be refused as
        // an unexpected argument.
        if (key == "config") continue;
        if (!ApplySetting(s, key, value, error)) return std::nullopt;
    }
    return s;
}

// The defaults in this text are written by hand and must be kept in step with the ServerSettings
// fields.
std::string ServerUsage() {
    return "usage: dorvek-web [--listen ADDRESS:PORT] [--data DIR] [--configs DIR] [--database URL]\n"
           "                  [--config FILE] [--base-path /PATH/] [--log FILE] [--threads N]\n"
           "                  [--KEY VALUE ...]  (any key of the config file, see docs/servers.md)\n"
           "defaults: --listen 127.0.0.1:8080 --data dorvek-web-data (SQLite), development secrets\n";
}

}  // namespace dorvek::web
