// Runs the built game executable as a player or a bot would start it: headless for a number of frames,
// and in a (virtual) window with a screenshot at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Folders.h"
#include "tests/support/FreePort.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
    int exitCode = -1;
    std::string log;
};

// Standard error is where the log goes; the game gets its own fresh data folder and a web address where
// nothing listens, so a server running on this machine cannot change the outcome.
GameRun RunGame(const std::string& args, const fs::path& data) {
    fs::create_directories(data);
    std::string command =
        "DORVEK_DATA_DIR=" + dorvek::test::ShellQuote(data.string()) +
        " DORVEK_ONLINE_DOMAIN=http://127.0.0.1:" + std::to_string(dorvek::test::FreeTcpPort()) + "/ " +
        dorvek::test::ShellQuote(std::string(DORVEK_BINARY_DIR) + "/dorvek") + " " + args + " 2>&1";
    const dorvek::test::ToolRun run = dorvek::test::RunShell(command);
    return {run.exitCode, run.out};
}

TEST(GameExecutable, HeadlessFramesRunStartupAndExitCleanly) {
    // No servers here: the configuration download fails and start-up waits at its first action,
    // retrying, which is what a device without network does.
    GameRun run = RunGame("--headless --frames 120", engine::Folders::Cache() / "headless");
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("[Loader] Start-up action 10"), std::string::npos) << run.log;
    EXPECT_EQ(RunGame("--frames nope", engine::Folders::Cache() / "bad").exitCode, 2);
}

TEST(GameExecutable, ScreenshotOfTheWindowAfterSomeSeconds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const fs::path png = engine::Folders::Cache() / "game.png";
    GameRun run =
        RunGame("--size 960x540 --screenshot " + dorvek::test::ShellQuote(png.string()) + " --quit-after 1.5",
                engine::Folders::Cache() / "window");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    dorvek::test::Screenshot shot;
    ASSERT_TRUE(shot.Load(png.string())) << run.log;
    EXPECT_EQ(shot.w, 960);
    EXPECT_EQ(shot.h, 540);
    // The loading screen's white title is there.
    engine::Rect all{0, 0, 960, 540};
    EXPECT_GT(shot.Ink(all, 1.0f, glm::vec4(1, 1, 1, 1)), 500);
}

}  // namespace
