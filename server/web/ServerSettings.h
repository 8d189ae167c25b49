#pragma once
// Everything an operator can set for dorvek-web: flags, a "key = value" config file, and defaults that
// run a development server on 127.0.0.1 out of the box. The secrets have development defaults so the
// game talks to a fresh server at once; a production operator sets them in the config file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvek::web {

// Texts of the league score hash. They must match the game's, which uses the same defaults.
struct ScoreHashTexts {
    std::string prefix = "DvK#lg:";     // 7 characters
    std::string separator = "|s|";      // 3 characters
    std::string separator2 = "~v";      // 2 characters
    std::string salt = "dvk-lg-2024!";  // 12 characters: the league score salt
};

struct ServerSettings {
    std::string host = "127.0.0.1";
    int port = 8080;
    // Prefix of every route, starting and ending with "/".
    std::string basePath = "/";
    // Folder of the SQLite file; also the default parent of the configs folder.
    std::string dataDir = "dorvek-web-data";
    // Remote configuration files, served as "{base}configs/{version}/config.txt". Empty: dataDir/configs.
    std::string configsDir;
    // A PostgreSQL connection URL; empty means SQLite in dataDir.
    std::string databaseUrl;
    std::string sqliteFile = "dorvek-web.sqlite3";
    // Request log file; empty writes the log to standard error only.
    std::string logFile;
    // The metrics and health endpoints (docs/servers.md), on a loopback address; port -1: none.
    std::string adminHost = "127.0.0.1";
    int adminPort = -1;
    // Request log file rotation: at this size the file becomes FILE.1 (FILE.1 becomes FILE.2, ...), and
    // logKeep old files are kept. 0: never rotated.
    std::uint64_t logMaxBytes = 64ull * 1024 * 1024;
    int logKeep = 5;
    // Worker threads: they read and answer requests; connections do not hold them.
    int threads = 8;
    // A request's head must arrive within headerSeconds of its first byte and its body within
    // bodySeconds of the head; a connection with no request under way is closed after idleSeconds.
    double headerSeconds = 10;
    double bodySeconds = 30;
    double idleSeconds = 60;
    // Open connections at most; past it a new one closes the longest-idle one.
    std::size_t maxConnections = 10000;
    std::size_t maxBodyBytes = 1024 * 1024;
    std::size_t maxDataBytes = 256 * 1024;  // per private or public data text

    ScoreHashTexts scoreHash;
    // Session tokens are HMACs under this key; changing it signs every device out (they log in again).
    // Empty: a random key made at first start and kept in tokenKeyFile (owner-only), never in the
    // database it protects, so no installation runs with a key that anyone could read here.
    std::string tokenSecret;
    // Where the token key is kept when tokenSecret is empty; empty: "token.key" in dataDir.
    std::string tokenKeyFile;
    // Seals the generated passwords at rest (the profile shows them to the player).
    static constexpr const char* kDevelopmentPasswordKey = "dev-password-key-change-me";
    std::string passwordKey = kDevelopmentPasswordKey;
    // Lets the server listen beyond this machine with development secrets (a test bed, never production).
    bool allowDevelopmentKeys = false;
    int passwordIterations = 20000;

    std::vector<std::string> leagues = {"total"};
    std::int64_t leagueEpoch = 1704067200;  // 2024-01-01 00:00 UTC: the start of period 0
    int leagueDurationSeconds = 7 * 24 * 3600;
    int maxLeaguePointsPerPost = 20;
    // One score post per account per mission slot: in any room the schedule's competitions end at
    // least 70 s apart (a 40 s rest, then the shortest competition, 30 s), and the game posts once at
    // each end. Posts closer than this to the account's last accepted one are replays (70 s less 10 s
    // for clock offsets and retries).
    int leagueMinPostSeconds = 60;
    int leaderboardLastCount = 3;
    int leaderboardListCount = 100;

    int nicknameMinLength = 3;
    int nicknameMaxLength = 24;

    // Failed transfers per username before it is locked, and the lock's length.
    int transferFailuresBeforeLock = 5;
    int transferLockSeconds = 300;

    std::string ConfigsFolder() const;
};

// Reads flags (and the config file named by --config, whose values the flags override).
// Returns nothing and fills `error` when an argument or a line of the file is wrong.
std::optional<ServerSettings> ParseServerArguments(const std::vector<std::string>& args, std::string& error);
// Applies "key = value" lines ('#' starts a comment). Unknown keys are errors, so a typo is not ignored.
bool ApplyConfigText(ServerSettings& settings, const std::string& text, std::string& error);
bool ApplySetting(ServerSettings& settings, const std::string& key, const std::string& value,
                  std::string& error);
std::string ServerUsage();

}  // namespace dorvek::web
