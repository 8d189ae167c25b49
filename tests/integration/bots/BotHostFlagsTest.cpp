// The dorvek-bots command line: every bad flag is refused with a reason and exit code 2; a good
// one runs until SIGTERM and then stops cleanly.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ToolRun.h"

namespace {

using dorvek::test::RunShell;
using dorvek::test::ShellQuote;

const std::string kBots = ShellQuote(std::string(DORVEK_BINARY_DIR) + "/dorvek-bots");

TEST(BotHostFlags, BadFlagsAreRefusedWithAReason) {
    struct Case {
        const char* args;
        const char* reason;
    };
    for (const Case& c : {
             Case{"", "--server is required"},
             Case{"--server localhost:36000", "IPv4 address and port"},
             Case{"--server 127.0.0.1", "IPv4 address and port"},
             Case{"--server 127.0.0.1:36000 --fill 17", "from 0 to 16"},
             Case{"--server 127.0.0.1:36000 --fill x", "from 0 to 16"},
             Case{"--server 127.0.0.1:36000 --skill expert", "easy, normal or hard"},
             Case{"--server 127.0.0.1:36000 --max-bots -1", "--max-bots"},
             Case{"--server 127.0.0.1:36000 --room -2", "--room takes"},
             Case{"--server 127.0.0.1:36000 --max-rooms 0", "from 1 to 64"},
             Case{"--server 127.0.0.1:36000 --fill", "missing value"},
             Case{"--server 127.0.0.1:36000 --colour red", "unknown flag"},
         }) {
        SCOPED_TRACE(c.args);
        const auto run = RunShell(kBots + " " + c.args + " 2>&1");
        EXPECT_EQ(run.exitCode, 2) << run.out;
        EXPECT_NE(run.out.find(c.reason), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("usage: dorvek-bots"), std::string::npos) << run.out;
    }
}

TEST(BotHostFlags, RunsUntilSigtermThenStopsCleanly) {
    // No server on that port: the host keeps trying to log in its scout, never crashes.
    const auto run = RunShell("sh -c " + ShellQuote(kBots + " --server 127.0.0.1:9 --fill 4 --skill hard "
                                                            "2>/dev/null & sleep 1; kill -TERM $!; wait $!"));
    EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
