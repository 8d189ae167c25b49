#pragma once
// The web server's secrets at start: the token signing key kept apart from the database it protects,
// and the checks that keep development keys off a public address.

#include <string>
#include <vector>

namespace dorvek::web {

class Database;
struct ServerSettings;

// The token signing key: the token-secret setting when given; otherwise the key file (token-key-file,
// by default "token.key" in the data folder), readable by its owner only, made with a random key at
// first start. A key an earlier version kept in the database is moved into the file (so its tokens
// stay valid) and removed from the database. Throws std::runtime_error when no key can be had.
std::string LoadTokenKey(const ServerSettings& settings, Database* database);

// Warnings for secrets left at their development values (one line each; empty when none).
std::vector<std::string> DevelopmentSecretWarnings(const ServerSettings& settings);
// Why the server must not listen where the settings say (development secrets on an address other
// machines can reach, without allow-development-keys); empty when it may.
std::string ListenRefusal(const ServerSettings& settings);
// 127.x or "localhost": an address only this machine reaches.
bool IsLoopbackHost(const std::string& host);

}  // namespace dorvek::web
