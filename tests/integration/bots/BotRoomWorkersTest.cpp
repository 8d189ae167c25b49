// dorvek-bots as an operator runs it, against the real dorvek-realtime on 127.0.0.1: the supervisor
// gives the room a human joins a worker process, whose bots sit down, drive their room's playground
// and send their scores; once the human has gone the worker ends by itself, and SIGTERM stops the
// supervisor cleanly. No process logs an error.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/RealtimeDaemon.h"
#include "tests/support/RoomHuman.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BotRoomWorkers, AWorkerFillsTheHumansRoomAndEndsAfterThem) {
    // A human who quits without logging out is dropped after the session timeout: keep it short.
    dorvek::test::RealtimeDaemon daemon(
        {"--listen", "127.0.0.1:0", "--rooms", "4", "--session-timeout", "3"});
    const std::uint16_t port = daemon.Port();
    ASSERT_NE(port, 0);
    const auto dir = std::filesystem::temp_directory_path() / ("bot-workers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    const auto log = dir / "bots.log";
    std::string binary = DORVEK_BINARY_DIR "/dorvek-bots";
    std::vector<std::string> args{binary, "--server", "127.0.0.1:" + std::to_string(port), "--fill", "3"};
    const pid_t pid = dorvek::test::SpawnLogged(args, log, {{"DORVEK_DATA_DIR", (dir / "data").string()}});
    ASSERT_GT(pid, 0);

    dorvek::test::RoomHuman human(port, 'h');
    human.driving = true;
    const auto start = std::chrono::steady_clock::now();
    auto runUntil = [&](const std::function<bool()>& done, double seconds, int everyMs = 10) {
        for (;;) {
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            human.Update(t, everyMs / 1000.0f);
            if (done()) return true;
            if (t > seconds) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        }
    };
    // Introductions, motion from cars that drive, and the scores twice a second from each bot.
    EXPECT_TRUE(
        runUntil([&] { return human.names.size() >= 2 && human.motions > 100 && human.scores > 8; }, 15.0))
        << ReadFile(log);
    EXPECT_GT(human.fastestBot, 10.0f);
    EXPECT_EQ(human.dropped, 0);

    human.Quit();
    // The log is read whole each time: every 200 ms is soon enough.
    EXPECT_TRUE(runUntil([&] { return ReadFile(log).find("has ended") != std::string::npos; }, 40.0, 200))
        << ReadFile(log);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("its worker is process"), std::string::npos);
    EXPECT_EQ(text.find("error:"), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

}  // namespace
