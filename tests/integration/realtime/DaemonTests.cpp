// The built dorvek-realtime binary: it serves on the port it reports, prints its counters on
// SIGUSR1 and at exit, and stops cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/network/Messenger.h"
#include "server/common/Messages.h"
#include "tests/support/AdminScrape.h"
#include "tests/support/RawPlayer.h"
#include "tests/support/RawUdp.h"
#include "tests/support/RealtimeDaemon.h"

namespace protocol = dorvek::protocol;

namespace {

// Checks the condition every 10 ms, so 5000 ms gives 500 tries, with one last check after the
// final sleep. The limit counts sleeps only: time spent inside `pred` comes on top. The predicate
// may have side effects, and the messenger test relies on that to drive its client.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 5000) {
    for (int i = 0; i < ms / 10; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

using Daemon = dorvek::test::RealtimeDaemon;

}  // namespace

// Runs the same load once with one thread and once with four. The flood goes on through every
// check, so the time-out, the counters and the shutdown are each measured while the sockets are
// full.
TEST(RealtimeDaemon, FullSocketsStarveNeitherTimeOutsNorCountersNorSigterm) {
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        // Port 0 lets the system pick a free port, which is read back from the daemon. The huge
        // relay limits keep rate limiting from thinning the flood before it fills the sockets.
        Daemon daemon({"--listen", "127.0.0.1:0", "--rooms", "2", "--threads", threads, "--unseated-timeout",
                       "1", "--relays-per-second", "1e9", "--relays-burst", "1e9"});
        const std::uint16_t port = daemon.Port();
        ASSERT_NE(port, 0);
        // With several threads the kernel takes the room filter: relays land on their room's thread.
        if (std::string(threads) != "1") EXPECT_NE(daemon.Log().find("relays_by=room"), std::string::npos);
        // A full room: every relay into it costs the server sixteen sends, so four senders keep its
        // sockets fuller than its threads can empty.
        std::vector<std::unique_ptr<dorvek::test::RawPlayer>> room;
        // The logins run from 'A' to 'P', so the sixteen are distinct players, and the lower-case
        // 't' used below matches none of them.
        for (int i = 0; i < 16; ++i)
            room.push_back(std::make_unique<dorvek::test::RawPlayer>(
                port, dorvek::test::LoginOf(static_cast<std::uint8_t>('A' + i))));
        for (const auto& s : room) ASSERT_EQ(s->header.room, 0);
        // The subject: a session that logs in and then stays silent.
        dorvek::test::RawUdp player;
        // It never joins a room, so the one-second unseated time-out applies to it. Waiting for
        // the reply makes sure the session exists before the flood starts.
        player.SendTo(port, dorvek::test::Encoded(dorvek::test::LoginOf('t')));
        ASSERT_TRUE(player.Receive(2000));

        std::atomic<bool> flooding{true};
        std::vector<std::thread> flood;
        for (int t = 0; t < 4; ++t)
            flood.emplace_back([&, t] {
                // Each thread sends as its own seated player. `t` is captured by value because the
                // loop goes on changing it; the rest is by reference, so the threads must end
                // before `room` and `flooding` do.
                const dorvek::test::RawPlayer& s = *room[static_cast<std::size_t>(t)];
                const auto relay = dorvek::test::Encoded(protocol::UnreliableRequest{
                    s.header, protocol::kTargetAllByte, std::vector<std::uint8_t>(200, 1)});
                while (flooding) s.socket.SendTo(port, relay);
            });
        // A failed ASSERT returns from the test early, and destroying a thread that is still
        // joinable ends the process. This guard is declared after the flag, the threads and the
        // room, so it is destroyed first and joins while they are all still alive.
        struct Stop {
            std::atomic<bool>& flag;
            std::vector<std::thread>& threads;
            ~Stop() {
                flag = false;
                for (auto& t : threads) t.join();
            }
        } stopFlood{flooding, flood};

        // The silent session times out after its second, served by the housekeeping.
        const auto start = std::chrono::steady_clock::now();
        // The wait is longer than the bound checked next, so a late time-out and a missing one
        // fail on different lines.
        EXPECT_TRUE(WaitFor([&] { return daemon.Log().find("timeout id=") != std::string::npos; }, 5000));
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
        // The counters come on SIGUSR1 and show the overload as counted drops.
        ::kill(daemon.pid, SIGUSR1);
        EXPECT_TRUE(
            WaitFor([&] { return daemon.Log().find("counters sessions=") != std::string::npos; }, 1000));
        // SIGTERM stops it within a second, flood or not, with its last line.
        const auto term = std::chrono::steady_clock::now();
        ::kill(daemon.pid, SIGTERM);
        int status = 0;
        bool exited = false;
        // Polls for up to 3 s (300 times 10 ms) instead of blocking, so a daemon that hangs fails
        // the test. The stricter one-second bound is checked below.
        for (int i = 0; i < 300 && !exited; ++i) {
            exited = ::waitpid(daemon.pid, &status, WNOHANG) == daemon.pid;
            if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(exited);
        // Once waitpid has collected the child, its pid may be reused by the system; the flag
        // records that on the daemon object.
        daemon.reaped = true;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - term).count(), 1.0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Seventeen sessions logged in and the silent one timed out, which leaves the sixteen
        // seated. The space after the number keeps 160 from matching.
        EXPECT_NE(daemon.Log().find(std::string("stopping sessions=16 ")), std::string::npos) << daemon.Log();
        EXPECT_NE(daemon.Log().find(std::string(" threads=") + threads + "\n"), std::string::npos);
    }
}

// Uses the game's own Messenger as the client, where the other tests here use raw players.
TEST(RealtimeDaemon, ServesReportsCountersAndStopsOnSigterm) {
    const std::string binary = dorvek::test::BuiltBinary("dorvek-realtime");
    ASSERT_TRUE(std::filesystem::exists(binary)) << binary;
    Daemon daemon({"--listen", "127.0.0.1:0", "--rooms", "4"});
    const std::uint16_t port = daemon.Port();
    ASSERT_NE(port, 0);

    Dorvek::Network::Internal::Messenger messenger;
    const std::vector<std::uint8_t> device(32, 'D');
    messenger.Start(device, {0x7F000001u, port}, nullptr);
    messenger.Login(nullptr);
    // The predicate also runs the client: each try advances it by 0.01 s, the same as the sleep
    // between tries.
    ASSERT_TRUE(WaitFor([&] {
        messenger.Update(0.01f);
        return messenger.Loggedin();
    }));
    messenger.JoinRoom(-1, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        messenger.Update(0.01f);
        return messenger.Room() >= 0;
    }));

    ::kill(daemon.pid, SIGUSR1);
    // Must be seen before Stop() below, while the one session is still logged in.
    EXPECT_TRUE(WaitFor([&] { return daemon.Log().find("counters sessions=1") != std::string::npos; }));
    messenger.Stop();  // logs out
    ::kill(daemon.pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(daemon.pid, &status, 0), daemon.pid);
    daemon.reaped = true;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Read after the exit, so the closing line is already in the log.
    const std::string text = daemon.Log();
    EXPECT_NE(text.find("login id=0"), std::string::npos);
    EXPECT_NE(text.find("join id=0"), std::string::npos);
    EXPECT_NE(text.find("stopping sessions="), std::string::npos);
    EXPECT_NE(text.find("logins=1"), std::string::npos);
}

// An operator's collector scrapes the daemon's admin endpoint: Prometheus text with the sessions,
// rooms, relays and drops, and a health check; the endpoint refuses to listen beyond loopback.
TEST(RealtimeDaemon, TheAdminEndpointServesMetricsAndHealthOnLoopbackOnly) {
    {
        Daemon refused({"--listen", "127.0.0.1:0", "--admin", "0.0.0.0:0"});
        int status = 0;
        ASSERT_EQ(::waitpid(refused.pid, &status, 0), refused.pid);
        refused.reaped = true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
        EXPECT_NE(refused.Log().find("loopback"), std::string::npos) << refused.Log();
    }
    Daemon daemon({"--listen", "127.0.0.1:0", "--rooms", "4", "--threads", "2", "--admin", "127.0.0.1:0"});
    const std::uint16_t port = daemon.Port();
    ASSERT_NE(port, 0);
    std::uint16_t admin = 0;
    ASSERT_TRUE(WaitFor([&] {
        const std::string log = daemon.Log();
        const auto at = log.find("admin endpoint on 127.0.0.1:");
        // 28 is the length of the text searched for, so the substring starts at the port's digits;
        // `admin` stays 0 until the line has appeared.
        if (at != std::string::npos) admin = static_cast<std::uint16_t>(std::stoi(log.substr(at + 28)));
        return admin != 0;
    }));
    dorvek::test::RawPlayer a(port, dorvek::test::LoginOf('a'), 1), b(port, dorvek::test::LoginOf('b'), 1);
    ASSERT_EQ(b.header.room, 1);
    for (int i = 0; i < 5; ++i) a.Say({1, 2, 3});
    // The table below wants at least one relay counted, so the scrape waits until something has
    // reached b.
    ASSERT_TRUE(WaitFor([&] { return b.socket.Drain().size() > 0; }));

    const dorvek::test::HttpAnswer metrics = dorvek::test::HttpGet(admin, "/metrics");
    ASSERT_EQ(metrics.status, 200);
    // Equal bounds mean an exact value: both players sit in room 1, so one of four rooms is
    // occupied. Five messages to one listener give at most 5 relays, and the scrape may come
    // before the last. The queue depth only has to be present and not negative.
    const struct {
        const char* series;
        double atLeast, atMost;
    } expected[] = {
        {"dorvek_realtime_sessions", 2, 2},
        {"dorvek_realtime_players_seated", 2, 2},
        {"dorvek_realtime_rooms", 4, 4},
        {"dorvek_realtime_rooms_occupied", 1, 1},
        {"dorvek_realtime_threads", 2, 2},
        {"dorvek_realtime_joins_total", 2, 2},
        {"dorvek_realtime_relayed_total", 1, 5},
        {"dorvek_realtime_stale_total", 0, 0},
        {"dorvek_realtime_send_queue_depth", 0, 1e9},
        {"dorvek_realtime_receive_dropped_total", 0, 0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.series);
        // A series missing from the text fails here instead of passing as 0.
        const auto v = dorvek::test::MetricValue(metrics.body, e.series);
        ASSERT_TRUE(v.has_value()) << metrics.body;
        EXPECT_GE(*v, e.atLeast);
        EXPECT_LE(*v, e.atMost);
    }
    EXPECT_NE(metrics.body.find("# TYPE dorvek_realtime_relayed_total counter\n"), std::string::npos);
    EXPECT_NE(metrics.body.find("# TYPE dorvek_realtime_sessions gauge\n"), std::string::npos);
    const dorvek::test::HttpAnswer health = dorvek::test::HttpGet(admin, "/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");
    // An unknown path gets 404, which shows that the 200 answers above belong to their own paths.
    EXPECT_EQ(dorvek::test::HttpGet(admin, "/anything").status, 404);
    ::kill(daemon.pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(daemon.pid, &status, 0), daemon.pid);
    daemon.reaped = true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
