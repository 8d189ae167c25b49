// dorvek-bots --workers as an operator runs it, against the real dorvek-realtime on 127.0.0.1: the supervisor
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

#include "tests/integration/bots/BotHostRun.h"
#include "tests/support/AdminScrape.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealtimeDaemon.h"
#include "tests/support/RoomHuman.h"

namespace {

using dorvek::test::ReadFile;
using dorvek::test::RoomCount;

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
    std::vector<std::string> args{binary,        "--server", "127.0.0.1:" + std::to_string(port),
                                  "--fill",      "3",        "--admin",
                                  "127.0.0.1:0", "--workers"};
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

    // The operator's view: the supervisor's admin endpoint counts the worker and its seated bots.
    const std::uint16_t admin = dorvek::test::AdminPortIn(ReadFile(log));
    ASSERT_NE(admin, 0) << ReadFile(log);
    dorvek::test::HttpAnswer metrics;
    EXPECT_TRUE(runUntil(
        [&] {
            metrics = dorvek::test::HttpGet(admin, "/metrics");
            return dorvek::test::MetricValue(metrics.body, "dorvek_bots_bots") == 2.0;
        },
        20.0, 200))
        << metrics.body;
    EXPECT_EQ(dorvek::test::MetricValue(metrics.body, "dorvek_bots_workers"), 1.0);
    EXPECT_EQ(dorvek::test::MetricValue(metrics.body, "dorvek_bots_room_bots{room=\"0\"}"), 2.0);
    EXPECT_EQ(dorvek::test::MetricValue(metrics.body, "dorvek_bots_worker_starts_total"), 1.0);
    EXPECT_EQ(dorvek::test::MetricValue(metrics.body, "dorvek_bots_rooms_with_players"), 1.0);
    EXPECT_NE(metrics.body.find("# TYPE dorvek_bots_worker_starts_total counter"), std::string::npos);
    EXPECT_EQ(dorvek::test::HttpGet(admin, "/health").body, "ok\n");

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

pid_t WorkerIn(const std::string& log, pid_t other = -1) {
    const std::string mark = "its worker is process ";
    pid_t last = -1;
    for (auto at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
        last = static_cast<pid_t>(std::stoi(log.substr(at + mark.size())));
    return last == other ? -1 : last;
}

bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

// A worker killed outright left its bots' sessions seated; the supervisor's next worker logs in as
// the same bots and takes those seats over at once, instead of the room waiting out the server's
// session timeout with silent seats. A second supervisor on the machine gives the room no second
// worker. A supervisor killed outright takes its worker along, and the bots log out.
TEST(BotRoomWorkers, NoRoomIsLeftWithDeadBotsOrTwoHostsWhenProcessesAreKilled) {
    dorvek::test::RealtimeDaemon daemon({"--listen", "127.0.0.1:0", "--rooms", "4"});  // 20 s session timeout
    const std::uint16_t port = daemon.Port();
    ASSERT_NE(port, 0);
    const auto dir = std::filesystem::temp_directory_path() / ("bot-kills-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    const std::vector<std::pair<std::string, std::string>> env{{"DORVEK_DATA_DIR", (dir / "data").string()}};
    const std::vector<std::string> args{DORVEK_BINARY_DIR "/dorvek-bots",
                                        "--server",
                                        "127.0.0.1:" + std::to_string(port),
                                        "--fill",
                                        "3",
                                        "--workers"};
    const auto logA = dir / "a.log", logB = dir / "b.log";
    const pid_t supervisor = dorvek::test::SpawnLogged(args, logA, env);
    ASSERT_GT(supervisor, 0);

    RoomCount count(port);  // first: it waits for its answers
    dorvek::test::RoomHuman human(port, 'h');
    human.driving = true;
    dorvek::test::WatchedRoom watch(human, count);
    const auto clock = [&watch] { return watch.Clock(); };
    const auto runUntil = [&watch](const std::function<bool()>& done, double seconds) {
        return watch.RunUntil(done, seconds);
    };
    int& most = watch.most;  // the most players the room had since `most` was last cleared
    ASSERT_TRUE(runUntil([&] { return human.room == 0 && human.motions > 30 && count.Of(0) == 3; }, 20.0))
        << "room " << human.room << " motions " << human.motions << " players " << count.Of(0);
    const pid_t first = WorkerIn(ReadFile(logA));
    ASSERT_GT(first, 0);

    // Killed: within the restart pause and a login the room's bots drive again, on the same seats.
    ::kill(first, SIGKILL);
    const double killedAt = clock();
    ASSERT_TRUE(runUntil([&] { return WorkerIn(ReadFile(logA), first) > 0; }, 10.0)) << ReadFile(logA);
    const int motionsBefore = human.motions;
    most = 0;
    ASSERT_TRUE(runUntil([&] { return human.motions > motionsBefore + 30; }, 12.0))
        << "no bot drove again within 12 s of its worker's death\n"
        << ReadFile(logA);
    std::printf("[ bot host ] bots drove again %.1f s after their worker was killed\n", clock() - killedAt);
    EXPECT_LE(most, 3) << "the new worker's bots sat beside the dead ones";
    EXPECT_NE(ReadFile(logA).find("taking over the seats"), std::string::npos) << ReadFile(logA);
    const pid_t second = WorkerIn(ReadFile(logA), first);

    // A second supervisor sharing the host's folder: its worker for room 0 finds the room taken.
    const pid_t other = dorvek::test::SpawnLogged(args, logB, env);
    ASSERT_GT(other, 0);
    most = 0;
    EXPECT_TRUE(
        runUntil([&] { return ReadFile(logB).find("served by another host") != std::string::npos; }, 10.0))
        << ReadFile(logB);
    EXPECT_LE(most, 3);
    ::kill(other, SIGTERM);
    ::waitpid(other, nullptr, 0);

    // The supervisor killed outright: its worker hears of it, takes its bots out and ends.
    ::kill(supervisor, SIGKILL);
    ::waitpid(supervisor, nullptr, 0);
    EXPECT_TRUE(runUntil([&] { return !Alive(second) && count.Of(0) == 1; }, 8.0))
        << "worker alive " << Alive(second) << ", players " << count.Of(0) << "\n"
        << ReadFile(logA);
    if (Alive(second)) ::kill(second, SIGKILL);
    // The one error is the killed worker's.
    const std::string text = ReadFile(logA);
    const auto error = text.find("error:");
    EXPECT_NE(text.find("error: [Bots] The worker of room 0 failed (status 9)"), std::string::npos) << text;
    EXPECT_EQ(text.find("error:", error + 1), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

}  // namespace
