// Daemon settings: defaults on loopback, the config file, flags over the file, and refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "server/realtime/Config.h"

using dorvek::realtime::Config;

TEST(RealtimeConfig, DefaultsListenOnLoopbackOnly) {
    std::string error;
    auto c = Config::FromArgs({}, error);
    // A refusal gives an empty result, so this has to stop the test before c is dereferenced.
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->listen.ToString(), "127.0.0.1:36000");
    EXPECT_EQ(c->checksumKey.multiplier, dorvek::protocol::kDevelopmentChecksumKey.multiplier);
    // One thread per core the process may use, within the cap; a number given is taken as it is.
    EXPECT_GE(c->ResolvedThreads(), 1);
    EXPECT_LE(c->ResolvedThreads(), Config::kMaxThreads);
    c = Config::FromArgs({"--threads", "3"}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->ResolvedThreads(), 3);
}

TEST(RealtimeConfig, FlagsOverrideTheFile) {
    // The process id keeps test programs running side by side from sharing a file.
    const auto path =
        std::filesystem::temp_directory_path() / ("realtime-config-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before FromArgs reads it.
    std::ofstream(path)
        << R"({"listen": "127.0.0.1:4000", "rooms": 10, "checksum_multiplier": 7, "session_timeout": 9.5})";
    std::string error;
    // --rooms stands before --config and still wins, 12 over the file's 10, so precedence does not
    // depend on the order of the arguments.
    auto c = Config::FromArgs({"--rooms", "12", "--config", path.string(), "--checksum-addend", "3"}, error);
    std::filesystem::remove(path);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->listen.port, 4000);
    EXPECT_EQ(c->rooms, 12);
    // The two halves of the key merge separately: 7 comes from the file and 3 from the flag.
    EXPECT_EQ(c->checksumKey.multiplier, 7u);
    EXPECT_EQ(c->checksumKey.addend, 3u);
    EXPECT_DOUBLE_EQ(c->sessionTimeoutSeconds, 9.5);
}

TEST(RealtimeConfig, BadValuesAreRefusedWithAReason) {
    // Covers host names, missing or too large ports, numbers out of range or not numeric, an
    // unknown flag, a flag without its value and a file that cannot be opened.
    const std::vector<std::vector<std::string>> cases = {
        {"--listen", "localhost:36000"},
        {"--listen", "127.0.0.1"},
        {"--listen", "127.0.0.1:70000"},
        {"--rooms", "0"},
        {"--rooms", "x"},
        {"--max-sessions", "40000"},
        {"--checksum-multiplier", "65536"},
        {"--session-timeout", "-1"},
        {"--threads", "17"},
        {"--threads", "-1"},
        {"--max-relay-delay", "0"},
        {"--steer-by-room", "maybe"},
        {"--what", "1"},
        {"--rooms"},
        {"--config", "/nonexistent/realtime.json"},
    };
    for (const auto& args : cases) {
        // Declared inside the loop, so a message from an earlier case cannot stand in for a
        // missing one.
        std::string error;
        EXPECT_FALSE(Config::FromArgs(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
    // Calls the file's parser directly: a list in place of an object, a value of the wrong type
    // and text that breaks off are each refused by return value.
    Config c;
    std::string error;
    EXPECT_FALSE(c.ApplyJson("[1, 2]", error));
    EXPECT_FALSE(c.ApplyJson("{\"rooms\": \"many\"}", error));
    EXPECT_FALSE(c.ApplyJson("{torn", error));
}
