/*
 * Parses server flags and config text into ServerSettings and checks the values, the defaults and
 * the refusals. Flags go through ParseServerArguments, which returns nothing on failure, while
 * ApplyConfigText changes settings that exist already and returns false. Both explain a failure in
 * the caller's error string.
 */
#include "server/web/ServerSettings.h"

#include <gtest/gtest.h>

namespace {

using dorvek::web::ParseServerArguments;

TEST(WebSettings, FlagsAndConfigText) {
    std::string error;
    // A value may follow its flag or be joined to it by "=". The base path "api" gains a slash on
    // both sides, and the configs folder is derived from the data folder.
    auto s = ParseServerArguments({"--listen", "0.0.0.0:9000", "--data=/tmp/x", "--base-path", "api"}, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->host, "0.0.0.0");
    EXPECT_EQ(s->port, 9000);
    EXPECT_EQ(s->dataDir, "/tmp/x");
    EXPECT_EQ(s->basePath, "/api/");
    EXPECT_EQ(s->ConfigsFolder(), "/tmp/x/configs");

    auto defaults = ParseServerArguments({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->host, "127.0.0.1");
    EXPECT_EQ(defaults->port, 8080);
    EXPECT_EQ(defaults->basePath, "/");
    EXPECT_TRUE(defaults->databaseUrl.empty());

    dorvek::web::ServerSettings fromFile;
    // Lines starting with "#" are skipped, spaces around "=" are dropped and the league list is
    // split at commas and trimmed.
    ASSERT_TRUE(dorvek::web::ApplyConfigText(fromFile,
                                             "# production\nleague-salt = abcdefghijkl\n"
                                             "token-secret = 0123456789abcdef0123\nleagues = total, weekly\n",
                                             error))
        << error;
    EXPECT_EQ(fromFile.scoreHash.salt, "abcdefghijkl");
    EXPECT_EQ(fromFile.tokenSecret, "0123456789abcdef0123");
    EXPECT_EQ(fromFile.leagues, (std::vector<std::string>{"total", "weekly"}));

    auto operations =
        ParseServerArguments({"--admin-listen", "127.0.0.1:9180", "--idle-seconds", "2.5",
                              "--max-connections", "500", "--log-max-bytes", "1000", "--log-keep", "3"},
                             error);
    ASSERT_TRUE(operations) << error;
    EXPECT_EQ(operations->adminPort, 9180);
    EXPECT_EQ(operations->idleSeconds, 2.5);
    EXPECT_EQ(operations->maxConnections, 500u);
    EXPECT_EQ(operations->logMaxBytes, 1000u);
    EXPECT_EQ(operations->logKeep, 3);
    EXPECT_EQ(defaults->adminPort, -1);  // no admin port unless asked for

    // Each row is wrong in one way. "nan" needs a check of its own kind, since every ordering
    // comparison with it is false and a plain lower bound would let it pass.
    const std::vector<std::vector<std::string>> bad = {
        {"--listen", "nowhere"},
        {"--threads", "0"},
        {"--no-such", "1"},
        {"--token-secret", "short"},
        {"--data"},
        {"x"},
        // The metrics port tells how the server runs: loopback only.
        {"--admin-listen", "0.0.0.0:9180"},
        {"--header-seconds", "0"},
        {"--idle-seconds", "nan"},
        {"--max-connections", "1"}};
    for (const auto& args : bad) {
        // Cleared so that the message of the row before cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(ParseServerArguments(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    // This line has no "=" between key and value.
    EXPECT_FALSE(dorvek::web::ApplyConfigText(fromFile, "listen 127.0.0.2:5\n", error));
}

}  // namespace
