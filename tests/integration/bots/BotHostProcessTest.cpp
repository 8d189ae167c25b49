// dorvek-bots as an operator runs it by default, against the real dorvek-realtime on 127.0.0.1: one
// process serves every room with a human, each room's playground apart. Two rooms fill and their
// bots drive; a room whose human leaves loses its bots and its playground while the other plays on;
// a host killed outright is replaced by the next one, which takes its bots' seats over; a second host
// on the machine leaves the served rooms alone; SIGTERM stops a host cleanly.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/integration/bots/BotHostRun.h"
#include "tests/support/AdminScrape.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealtimeDaemon.h"
#include "tests/support/RoomHuman.h"

namespace {

using dorvek::test::ReadFile;
using dorvek::test::RoomCount;

struct HostRig {
    explicit HostRig(const char* name, std::vector<std::string> daemonArgs)
        : daemon(std::move(daemonArgs)),
          dir(std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir / "data");
    }
    ~HostRig() {
        for (pid_t pid : hosts)
            if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        std::filesystem::remove_all(dir);
    }
    pid_t Start(const std::string& log, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{DORVEK_BINARY_DIR "/dorvek-bots", "--server",
                                      "127.0.0.1:" + std::to_string(daemon.Port()), "--fill", "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t pid =
            dorvek::test::SpawnLogged(args, dir / log, {{"DORVEK_DATA_DIR", (dir / "data").string()}});
        hosts.push_back(pid);
        return pid;
    }
    int Stop(pid_t pid, int signal) {
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::erase(hosts, pid);
        return status;
    }
    std::string Log(const std::string& name) const { return ReadFile(dir / name); }

    dorvek::test::RealtimeDaemon daemon;
    std::filesystem::path dir;
    std::vector<pid_t> hosts;
};

TEST(BotHostProcess, OneProcessServesTwoRoomsAndTearsDownTheOneItsHumanLeft) {
    // A human who quits without logging out is dropped after the session timeout: keep it short.
    HostRig rig("bot-host-", {"--listen", "127.0.0.1:0", "--rooms", "4", "--session-timeout", "3"});
    ASSERT_NE(rig.daemon.Port(), 0);
    const pid_t host = rig.Start("host.log", {"--admin", "127.0.0.1:0"});
    ASSERT_GT(host, 0);
    std::vector<std::unique_ptr<dorvek::test::RoomHuman>> humans;
    for (std::int16_t room : {0, 1}) {
        humans.push_back(std::make_unique<dorvek::test::RoomHuman>(rig.daemon.Port(), 'h' + room, room));
        humans.back()->driving = true;
    }
    const auto start = std::chrono::steady_clock::now();
    // Updates the humans until `done`, for at most `seconds` from now.
    auto runUntil = [&](const std::function<bool()>& done, double seconds, int everyMs = 10) {
        const auto clock = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        const double until = clock() + seconds;
        for (;;) {
            const double t = clock();
            for (auto& h : humans) h->Update(t, everyMs / 1000.0f);
            if (done()) return true;
            if (t > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        }
    };
    auto& first = *humans[0];
    auto& second = *humans[1];
    EXPECT_TRUE(runUntil(
        [&] {
            for (auto& h : humans)
                if (h->names.size() < 2 || h->motions <= 100 || h->scores <= 8) return false;
            return true;
        },
        20.0))
        << rig.Log("host.log");
    EXPECT_EQ(first.room, 0);
    EXPECT_EQ(second.room, 1);
    for (auto& h : humans) {
        EXPECT_GT(h->fastestBot, 10.0f);
        EXPECT_EQ(h->dropped, 0);
    }

    const std::uint16_t admin = dorvek::test::AdminPortIn(rig.Log("host.log"));
    ASSERT_NE(admin, 0) << rig.Log("host.log");
    dorvek::test::HttpAnswer metrics;
    EXPECT_TRUE(runUntil(
        [&] {
            metrics = dorvek::test::HttpGet(admin, "/metrics");
            return dorvek::test::MetricValue(metrics.body, "dorvek_bots_bots") == 4.0;
        },
        20.0, 200))
        << metrics.body;
    EXPECT_EQ(dorvek::test::MetricValue(metrics.body, "dorvek_bots_rooms"), 2.0);
    EXPECT_EQ(dorvek::test::MetricValue(metrics.body, "dorvek_bots_room_bots{room=\"0\"}"), 2.0);
    EXPECT_EQ(dorvek::test::MetricValue(metrics.body, "dorvek_bots_room_bots{room=\"1\"}"), 2.0);
    EXPECT_EQ(dorvek::test::HttpGet(admin, "/health").body, "ok\n");

    // The first human goes: room 0's bots and playground go, room 1 plays on in the same process.
    first.Quit();
    EXPECT_TRUE(runUntil(
        [&] { return rig.Log("host.log").find("Room 0 has no one left") != std::string::npos; }, 40.0, 200))
        << rig.Log("host.log");
    const int motions = second.motions;
    EXPECT_TRUE(runUntil([&] { return second.motions > motions + 30; }, 5.0)) << "room 1's bots stopped\n"
                                                                              << rig.Log("host.log");
    EXPECT_TRUE(runUntil(
        [&] {
            metrics = dorvek::test::HttpGet(admin, "/metrics");
            return dorvek::test::MetricValue(metrics.body, "dorvek_bots_rooms") == 1.0;
        },
        5.0, 200))
        << metrics.body;
    EXPECT_EQ(dorvek::test::MetricValue(metrics.body, "dorvek_bots_bots"), 2.0) << metrics.body;
    EXPECT_EQ(dorvek::test::MetricValue(metrics.body, "dorvek_bots_room_bots{room=\"1\"}"), 2.0)
        << metrics.body;

    const int status = rig.Stop(host, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string text = rig.Log("host.log");
    EXPECT_NE(text.find("Stopping: taking 2 bots out of 1 rooms"), std::string::npos) << text;
    EXPECT_EQ(text.find("error:"), std::string::npos) << text;
}

// A host killed outright left its bots' sessions seated; the next host logs in as the same bots and
// takes those seats over at once, instead of the room waiting out the server's session timeout with
// silent seats. A second host on the machine gives the room no second set of bots.
TEST(BotHostProcess, AKilledHostsSeatsAreTakenOverAndASecondHostLeavesTheRoomAlone) {
    HostRig rig("bot-host-kill-", {"--listen", "127.0.0.1:0", "--rooms", "4"});  // 20 s session timeout
    const std::uint16_t port = rig.daemon.Port();
    ASSERT_NE(port, 0);
    const pid_t killed = rig.Start("a.log");
    ASSERT_GT(killed, 0);
    RoomCount count(port);  // first: it waits for its answers
    dorvek::test::RoomHuman human(port, 'h');
    human.driving = true;
    dorvek::test::WatchedRoom watch(human, count);
    const auto clock = [&watch] { return watch.Clock(); };
    const auto runUntil = [&watch](const std::function<bool()>& done, double seconds) {
        return watch.RunUntil(done, seconds);
    };
    int& most = watch.most;  // the most players room 0 had since `most` was last cleared
    ASSERT_TRUE(runUntil([&] { return human.room == 0 && human.motions > 30 && count.Of(0) == 3; }, 20.0))
        << "room " << human.room << " motions " << human.motions << " players " << count.Of(0) << "\n"
        << rig.Log("a.log");

    rig.Stop(killed, SIGKILL);
    const double killedAt = clock();
    const pid_t next = rig.Start("b.log");
    const int motionsBefore = human.motions;
    most = 0;
    ASSERT_TRUE(runUntil([&] { return human.motions > motionsBefore + 30; }, 12.0))
        << "no bot drove again within 12 s of its host's death\n"
        << rig.Log("b.log");
    std::printf("[ bot host ] bots drove again %.1f s after their host was killed\n", clock() - killedAt);
    EXPECT_LE(most, 3) << "the new host's bots sat beside the dead ones";
    EXPECT_NE(rig.Log("b.log").find("taking over the seats"), std::string::npos) << rig.Log("b.log");

    // A second host sharing the folder finds the room taken.
    const pid_t other = rig.Start("c.log");
    most = 0;
    EXPECT_TRUE(runUntil(
        [&] { return rig.Log("c.log").find("Room 0 is served by another host") != std::string::npos; }, 10.0))
        << rig.Log("c.log");
    EXPECT_LE(most, 3);
    for (pid_t pid : {other, next}) {
        const int status = rig.Stop(pid, SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_TRUE(runUntil([&] { return count.Of(0) == 1; }, 8.0)) << "the bots logged out";
    for (const char* log : {"b.log", "c.log"})
        EXPECT_EQ(rig.Log(log).find("error:"), std::string::npos) << rig.Log(log);
}

}  // namespace
