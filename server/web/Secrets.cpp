/*
 * Obtains the token signing key at start and decides whether the listen address is acceptable with
 * the secrets in use. A configured secret wins; otherwise the key lives in a file, filled at first
 * start from a key found in the database or from random text. The file is then checked and read
 * back, and the database row is deleted only after that key has proved long enough. The listening
 * check builds on the warnings list, so a warning added there also blocks a host that is not
 * loopback.
 */
#include "server/web/Secrets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server/web/ConfigFiles.h"
#include "server/web/Crypto.h"
#include "server/web/Database.h"
#include "server/web/ServerLog.h"
#include "server/web/ServerSettings.h"

namespace dorvek::web {

namespace fs = std::filesystem;

namespace {

fs::path KeyFile(const ServerSettings& s) {
    return s.tokenKeyFile.empty() ? fs::path(s.dataDir) / "token.key" : fs::path(s.tokenKeyFile);
}

// Strips trailing line ends and spaces, so the newline CreateKeyFile appends does not become part
// of the key. An unreadable file gives an empty string, which LoadTokenKey's length check turns
// into an error.
std::string ReadKey(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string key = text.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
    return key;
}

// A new file with owner-only permissions from its first byte; false when it exists already.
bool CreateKeyFile(const fs::path& file, const std::string& key) {
    const fs::path temporary = fs::path(file).concat(".new");
    ::unlink(temporary.c_str());
    // The mode takes effect only when open() creates the file, and O_EXCL makes it fail rather
    // than reuse one.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = key + "\n";
    // A short write or a failed fsync means no link, so a partial key never appears under the
    // final name.
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link() fails when another server made the file first: that one's key wins.
    const bool placed = written && ::link(temporary.c_str(), file.c_str()) == 0;
    ::unlink(temporary.c_str());
    return placed;
}

std::string LegacyKey(Database* database) {
    std::string key;
    if (database == nullptr) return key;
    database->Run([&](DbTransaction& tx) {
        auto rows = tx.Query("SELECT value FROM server_secrets WHERE name = 'token_secret'");
        if (!rows.empty()) key = rows[0].Text(0);
    });
    return key;
}

void ForgetLegacyKey(Database* database) {
    if (database == nullptr) return;
    database->Run(
        [&](DbTransaction& tx) { tx.Query("DELETE FROM server_secrets WHERE name = 'token_secret'"); });
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    in_addr a{};
    return ::inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

std::string LoadTokenKey(const ServerSettings& settings, Database* database) {
    if (!settings.tokenSecret.empty()) return settings.tokenSecret;
    const fs::path file = KeyFile(settings);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        fs::create_directories(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec);
        std::string key = LegacyKey(database);
        const bool moved = !key.empty();
        if (!moved) key = Crypto::RandomText(48, "0123456789abcdefghijklmnopqrstuvwxyz");
        if (CreateKeyFile(file, key))
            ServerLog::Info("[Web] token key " +
                            std::string(moved ? "moved from the database to " : "made in ") + file.string());
    }
    // CreateKeyFile's result only decides the log line; a file that could not be made is caught
    // here.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        throw std::runtime_error("cannot read the token key file " + file.string());
    // Tests the group and other bits: 0644 & 077 is 044, while 0600 gives 0.
    if ((st.st_mode & 077) != 0) {
        // Whoever can read the key can sign tokens for every account.
        ServerLog::Warning("[Web] " + file.string() + " was readable by others; now owner-only");
        ::chmod(file.c_str(), 0600);
    }
    // Read back even when just made: another server may have placed its file first, and both must
    // sign with the same key.
    const std::string key = ReadKey(file);
    if (key.size() < 16)
        throw std::runtime_error("the token key in " + file.string() + " is shorter than 16 characters");
    // The key no longer lives beside the tokens it signs.
    if (!LegacyKey(database).empty()) ForgetLegacyKey(database);
    return key;
}

std::vector<std::string> DevelopmentSecretWarnings(const ServerSettings& s) {
    std::vector<std::string> warnings;
    if (s.passwordKey == ServerSettings::kDevelopmentPasswordKey)
        warnings.push_back("[Web] password-key is the development value: set your own in the config file");
    if (s.tokenSecret == ServerSettings::kDevelopmentPasswordKey)
        warnings.push_back("[Web] token-secret is a development value: set your own or leave it unset");
    return warnings;
}

std::string ListenRefusal(const ServerSettings& s) {
    if (IsLoopbackHost(s.host) || s.allowDevelopmentKeys || DevelopmentSecretWarnings(s).empty()) return {};
    return "refusing to listen on " + s.host +
           " with development secrets: set password-key (or pass --allow-development-keys true)";
}

}  // namespace dorvek::web
