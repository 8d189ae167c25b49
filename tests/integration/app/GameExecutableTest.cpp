// Runs the built game executable as a player or a bot would start it: headless for a number of frames,
// and in a (virtual) window with a screenshot at the end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/Folders.h"
#include "tests/support/ChildProcess.h"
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

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits up to `seconds` for `pid` to end; its exit code, -1 when it is still running (then it is
// killed), -2 when a signal ended it.
int WaitForExit(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Waits until the log holds `text`.
bool WaitForLog(const fs::path& log, const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ReadAll(log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::vector<std::pair<std::string, std::string>> GameEnv(const fs::path& data) {
    return {
        {"DORVEK_DATA_DIR", data.string()},
        {"DORVEK_CACHE_DIR", (data.string() + "-cache")},
        {"DORVEK_ONLINE_DOMAIN", "http://127.0.0.1:" + std::to_string(dorvek::test::FreeTcpPort()) + "/"}};
}

TEST(GameExecutable, SigtermAndSigintEndTheGameAsItsOwnQuitDoes) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        const fs::path data = engine::Folders::Cache() / ("signal-" + std::to_string(sig));
        fs::remove_all(data);
        fs::create_directories(data);
        const fs::path log = data.string() + ".log";
        const pid_t game = dorvek::test::SpawnLogged({dorvek::test::BuiltBinary("dorvek"), "--headless"}, log,
                                                     GameEnv(data));
        ASSERT_GT(game, 0);
        ASSERT_TRUE(WaitForLog(log, "[Loader] Start-up action 10", 30)) << ReadAll(log);
        ::kill(game, sig);
        EXPECT_EQ(WaitForExit(game, 20), 0) << ReadAll(log);
        EXPECT_NE(ReadAll(log).find("asked the game to quit"), std::string::npos) << ReadAll(log);
        EXPECT_TRUE(fs::exists(data / "settings.json")) << "the quit saves the settings";
    }
}

TEST(GameExecutable, ALostDisplayEndsTheGameAsItsOwnQuitDoes) {
    // A display of our own that the test can take away.
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    int number = 0;
    for (number = 90 + static_cast<int>(::getpid() % 200); number < 400; ++number)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
            !fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            break;
    const std::string display = ":" + std::to_string(number);
    const fs::path data = engine::Folders::Cache() / "lost-display";
    fs::remove_all(data);
    fs::create_directories(data);
    const pid_t x = dorvek::test::SpawnLogged({"/usr/bin/Xvfb", display, "-screen", "0", "640x360x24"},
                                              data.string() + "-x.log");
    ASSERT_GT(x, 0);
    for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto env = GameEnv(data);
    env.push_back({"DISPLAY", display});
    env.push_back({"SDL_AUDIODRIVER", "dummy"});
    const fs::path log = data.string() + ".log";
    const pid_t game =
        dorvek::test::SpawnLogged({dorvek::test::BuiltBinary("dorvek"), "--size", "640x360"}, log, env);
    ASSERT_GT(game, 0);
    const bool started = WaitForLog(log, "[Loader] Start-up action 10", 30);
    ::kill(x, SIGTERM);
    ::waitpid(x, nullptr, 0);
    ASSERT_TRUE(started) << ReadAll(log);
    EXPECT_EQ(WaitForExit(game, 20), 0) << ReadAll(log);
    EXPECT_NE(ReadAll(log).find("The display went away"), std::string::npos) << ReadAll(log);
    EXPECT_TRUE(fs::exists(data / "settings.json")) << "the quit saves the settings";
}

}  // namespace
