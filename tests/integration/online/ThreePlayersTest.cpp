// Three real game processes (headless, each with a fresh data folder) meet in one room of the real
// dorvek-realtime on 127.0.0.1, with the real dorvek-web for their start-up: each sees the other two
// by name, a chat line sent by one shows in the others' logs, a killed process is dropped by the
// others on the time-out, and when it starts again it comes back. And a car driven by the autopilot
// in one game moves its copy in another.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Folders.h"
#include "tests/support/LocalWebServer.h"
#include "tests/support/RawUdp.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using dorvek::test::ShellQuote;
using Clock = std::chrono::steady_clock;

// A process started through the shell's exec (so its pid is the program's), output to `log`.
pid_t Spawn(const std::string& command, const fs::path& log) {
    const std::string line = "exec " + command + " >" + ShellQuote(log.string()) + " 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The `room` lines a game printed, in order.
std::vector<std::string> RoomLines(const fs::path& log) {
    std::vector<std::string> lines;
    std::istringstream in(Read(log));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("{\"room\":", 0) == 0) lines.push_back(line);
    return lines;
}

int WaitExit(pid_t pid, int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (Clock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -2;
}

template <typename Pred>
bool WaitFor(Pred done, int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

class ThreePlayers : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(web_.Running()) << "dorvek-web did not start";
        // A free UDP port: bound once to learn it, then given to the server.
        {
            dorvek::test::RawUdp probe;
            realtimePort_ = probe.Port();
        }
        realtime_ = Spawn(ShellQuote(std::string(DORVEK_BINARY_DIR) + "/dorvek-realtime") +
                              " --listen 127.0.0.1:" + std::to_string(realtimePort_),
                          root_ / "realtime.log");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    void TearDown() override {
        for (pid_t pid : games_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::kill(realtime_, SIGTERM);
        ::waitpid(realtime_, nullptr, 0);
    }
    pid_t Game(const std::string& name, const std::string& script) {
        const fs::path data = root_ / name;
        fs::create_directories(data);
        const std::string command = "env DORVEK_DATA_DIR=" + ShellQuote(data.string()) +
                                    " DORVEK_CACHE_DIR=" + ShellQuote((data / "cache").string()) +
                                    " DORVEK_ONLINE_DOMAIN=" + web_.BaseUrl() +
                                    " DORVEK_REALTIME_ADDRESS=127.0.0.1:" + std::to_string(realtimePort_) +
                                    " " + ShellQuote(std::string(DORVEK_BINARY_DIR) + "/dorvek") +
                                    " --headless --exec " + ShellQuote(script);
        const pid_t pid = Spawn(command, Log(name));
        games_.push_back(pid);
        return pid;
    }
    fs::path Log(const std::string& name) const { return root_ / (name + ".log"); }

    fs::path root_ = engine::Folders::Cache() / "three-players";
    dorvek::test::LocalWebServer web_{root_ / "web"};
    int realtimePort_ = 0;
    pid_t realtime_ = -1;
    std::vector<pid_t> games_;
};

TEST_F(ThreePlayers, MeetChatDropAKilledOneAndWelcomeItBack) {
    const std::string meet = "wait-for State_Main 90; room-name NAME; wait-room 3 60 Ava Ben Cy; room; ";
    auto named = [&](std::string script, const std::string& name) {
        script.replace(script.find("NAME"), 4, name);
        return script;
    };
    // Ava greets the room; Ben and Cy must see her line. Then Ava and Ben watch Cy go and come back.
    const pid_t ava =
        Game("ava", named(meet, "Ava") +
                        "wait 2; chat 1 1; wait-room 2 90; room; wait-room 3 90 Ava Ben Cy; room; quit 0");
    const pid_t ben = Game(
        "ben", named(meet, "Ben") +
                   "expect-chat سلام! 40; wait-room 2 90; room; wait-room 3 90 Ava Ben Cy; room; quit 0");
    pid_t cy = Game("cy", named(meet, "Cy") + "expect-chat سلام! 40; room; wait 300");

    // When each reached the main menu (its script's second line began) and when it had met the other
    // two by name (its first room line), as this test sees the logs.
    const char* names[] = {"ava", "ben", "cy"};
    Clock::time_point menu[3], met[3];
    bool hasMenu[3] = {}, hasMet[3] = {};
    auto watch = [&] {
        for (int i = 0; i < 3; ++i) {
            const std::string log = Read(Log(names[i]));
            if (!hasMenu[i] && log.find("[Script] 2: room-name") != std::string::npos) {
                hasMenu[i] = true;
                menu[i] = Clock::now();
            }
            if (!hasMet[i] && !RoomLines(Log(names[i])).empty()) {
                hasMet[i] = true;
                met[i] = Clock::now();
            }
        }
    };
    // Cy saw the others and Ava's line: then it is killed without a goodbye.
    ASSERT_TRUE(WaitFor(
        [&] {
            watch();
            return RoomLines(Log("cy")).size() >= 2;
        },
        180))
        << Read(Log("cy"));
    ASSERT_TRUE(hasMenu[0] && hasMenu[1] && hasMenu[2] && hasMet[0] && hasMet[1] && hasMet[2]);
    const Clock::time_point lastMenu = std::max({menu[0], menu[1], menu[2]});
    for (int i = 0; i < 3; ++i) {
        const double seconds = std::chrono::duration<double>(met[i] - lastMenu).count();
        std::printf("%s met the other two %.1f s after the last game reached its menu\n", names[i], seconds);
        EXPECT_LE(seconds, 5.0) << names[i];
    }
    ::kill(cy, SIGKILL);
    ::waitpid(cy, nullptr, 0);
    // Ava drops Cy on the time-out; then Cy starts again with its own data folder.
    ASSERT_TRUE(WaitFor([&] { return RoomLines(Log("ava")).size() >= 2; }, 120)) << Read(Log("ava"));
    const fs::path firstLog = Log("cy");
    fs::rename(firstLog, root_ / "cy-first.log");
    cy = Game("cy", named(meet, "Cy") + "quit 0");

    EXPECT_EQ(WaitExit(ava, 150), 0) << Read(Log("ava"));
    EXPECT_EQ(WaitExit(ben, 150), 0) << Read(Log("ben"));
    EXPECT_EQ(WaitExit(cy, 150), 0) << Read(Log("cy"));

    for (const char* who : {"ava", "ben"}) {
        const auto lines = RoomLines(Log(who));
        ASSERT_EQ(lines.size(), 3u) << who << "\n" << Read(Log(who));
        for (const char* name : {"\"Ava\"", "\"Ben\"", "\"Cy\""}) {
            EXPECT_NE(lines[0].find(name), std::string::npos) << who << " first saw " << lines[0];
            EXPECT_NE(lines[2].find(name), std::string::npos) << who << " last saw " << lines[2];
        }
        EXPECT_EQ(lines[1].find("\"Cy\""), std::string::npos) << who << " still had Cy: " << lines[1];
    }
    const auto cyLines = RoomLines(root_ / "cy-first.log");
    ASSERT_FALSE(cyLines.empty());
    EXPECT_NE(cyLines[0].find("\"Ava\""), std::string::npos);
    EXPECT_NE(cyLines[0].find("\"Ben\""), std::string::npos);
}

// Ben drives a road by the autopilot; Ava, in the playground too, sees his copy move there along
// the way he drove. Both print the room twice a second: the autopilot stops now and then (it turns
// round at a checkpoint behind it, backs out of a wall), and where and when depends on the spawn
// point of the mission the clock gives, so no fixed 3 s of the drive is sure to be a moving one.
std::string RoomEveryHalfSecond(int times) {
    std::string script;
    for (int i = 0; i < times; ++i) script += "wait 0.5; room; ";
    return script;
}

// Ben's shown car in each of the room lines (null where Ben is missing).
std::vector<nlohmann::json> BenIn(const std::vector<std::string>& lines) {
    std::vector<nlohmann::json> shown;
    for (const auto& line : lines) {
        const auto room = nlohmann::json::parse(line);
        nlohmann::json ben;
        for (const auto& p : room["players"])
            if (p["name"] == "Ben") ben = p;
        shown.push_back(ben);
    }
    return shown;
}

// Ground distance from `p` to the segment a-b.
double FlatDistanceToSegment(const nlohmann::json& p, const nlohmann::json& a, const nlohmann::json& b) {
    const double ax = a[0], az = a[2], dx = b[0].get<double>() - ax, dz = b[2].get<double>() - az;
    const double px = p[0].get<double>() - ax, pz = p[2].get<double>() - az;
    const double length2 = dx * dx + dz * dz;
    const double t = length2 > 0.0 ? std::clamp((px * dx + pz * dz) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - t * dx, pz - t * dz);
}

TEST_F(ThreePlayers, ScriptedDrivingMovesTheRemoteCopy) {
    // Ben prints his own car from before Ava's first line to after her last.
    const pid_t ben = Game("ben",
                           "wait-for State_Main 90; room-name Ben; wait-room 2 60 Ava Ben; play free; "
                           "wait 1.5; room; wait 0.5; autopilot Speedroad; " +
                               RoomEveryHalfSecond(44) + "wait 40; quit 0");
    const pid_t ava = Game("ava",
                           "wait-for State_Main 90; room-name Ava; wait-room 2 60 Ava Ben; play free; "
                           "wait 4; " +
                               RoomEveryHalfSecond(30) + "quit 0");
    EXPECT_EQ(WaitExit(ava, 150), 0) << Read(Log("ava"));
    // Ben's path must reach past the place of Ava's last line.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(ben, SIGKILL);
    ::waitpid(ben, nullptr, 0);
    const auto seen = BenIn(RoomLines(Log("ava")));
    const auto driven = BenIn(RoomLines(Log("ben")));
    ASSERT_EQ(seen.size(), 30u) << Read(Log("ava"));
    ASSERT_GE(driven.size(), 2u) << Read(Log("ben"));
    for (const auto& b : seen) {
        ASSERT_TRUE(b.is_object() && b["position"].is_array()) << Read(Log("ava"));
        EXPECT_EQ(b["where"], "playground") << b;
    }
    for (const auto& b : driven) ASSERT_TRUE(b.is_object() && b["position"].is_array()) << Read(Log("ben"));
    // Moving: more than 5 m within some 3 s (six lines) of the drive.
    double most = 0.0;
    for (std::size_t i = 0; i + 6 < seen.size(); ++i) {
        const auto &from = seen[i]["position"], &to = seen[i + 6]["position"];
        most = std::max(most, std::hypot(to[0].get<double>() - from[0].get<double>(),
                                         to[2].get<double>() - from[2].get<double>()));
    }
    EXPECT_GT(most, 5.0) << Read(Log("ava"));
    // Where Ben drove: each shown place lies on his own path, within the distance at which the copy
    // is put straight onto the received place instead of being pulled there.
    double worst = 0.0;
    nlohmann::json worstAt;
    for (const auto& b : seen) {
        double off = 1e9;
        for (std::size_t i = 0; i + 1 < driven.size(); ++i)
            off = std::min(
                off, FlatDistanceToSegment(b["position"], driven[i]["position"], driven[i + 1]["position"]));
        if (off > worst) {
            worst = off;
            worstAt = b["position"];
        }
    }
    EXPECT_LT(worst, 8.0) << "shown at " << worstAt << ", off Ben's own path\n" << Read(Log("ben"));
}

}  // namespace

namespace {

// The first line of a game's log that starts with `prefix`, parsed (null when none yet).
nlohmann::json FirstJsonLine(const fs::path& log, const std::string& prefix) {
    std::istringstream in(Read(log));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return nlohmann::json::parse(line, nullptr, false);
    return nullptr;
}

}  // namespace

// Ava makes a private room and Ben comes in with its code; Cy, playing the whole time without the
// code, never lands in it, even while it is the busiest room. Both leave for the public room where Cy
// is; the room has closed, so the code Ben typed before is refused.
TEST_F(ThreePlayers, FriendsMeetInAPrivateRoomByItsCodeAndNoStrangerLandsThere) {
    // Cy looks at its room every second from the start and, at the end, waits to meet the two.
    std::string watch;
    for (int i = 0; i < 30; ++i) watch += "room; wait 1; ";
    pid_t cy = Game(
        "cy", "wait-for State_Main 90; room-name Cy; " + watch + "wait-room 3 150 Ava Ben Cy; room; quit 0");
    // Ava and Ben stay in the public room once back, until Cy has met them there.
    pid_t ava = Game("ava",
                     "wait-for State_Main 90; room-name Ava; private create 0; wait-room 2 90 Ava Ben; room; "
                     "wait 2; private leave; wait-room 3 120 Ava Ben Cy; room; wait 300");
    nlohmann::json made;
    ASSERT_TRUE(WaitFor(
        [&] {
            made = FirstJsonLine(Log("ava"), "{\"private\":");
            return made.is_object();
        },
        150))
        << Read(Log("ava"));
    const std::string code = made["private"];
    const int privateRoom = made["room"];
    ASSERT_EQ(code.size(), 6u);
    // Ben types it as a friend might read it out: lower case, grouped, Persian digits for the digits.
    std::string typed;
    for (const char c : code) {
        if (typed.size() == 3) typed += '-';
        if (c >= '0' && c <= '9') {
            typed += "\xDB";
            typed += static_cast<char>(0xB0 + (c - '0'));
        } else {
            typed += static_cast<char>(c - 'A' + 'a');
        }
    }
    // After both have left, the room is closed: the code Ben came in with is refused.
    pid_t ben = Game("ben", "wait-for State_Main 90; room-name Ben; private join " + typed +
                                "; wait-room 2 60 Ava Ben; room; wait 4; private leave; "
                                "wait-room 3 120 Ava Ben Cy; room; private join " +
                                code + " wrong; wait 300");

    EXPECT_EQ(WaitExit(cy, 300), 0) << Read(Log("cy"));
    ASSERT_TRUE(WaitFor(
        [&] { return Read(Log("ben")).find("{\"private_join\":\"wrong\"") != std::string::npos; }, 30))
        << Read(Log("ben"));
    for (pid_t pid : {ava, ben}) EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "a script step failed";

    // Ava and Ben met in the private room, the two of them alone, and later in Cy's public room.
    for (const char* who : {"ava", "ben"}) {
        const auto lines = RoomLines(Log(who));
        ASSERT_EQ(lines.size(), 2u) << who << "\n" << Read(Log(who));
        const auto met = nlohmann::json::parse(lines[0]);
        EXPECT_EQ(met["room"], privateRoom) << lines[0];
        EXPECT_EQ(met["players"].size(), 2u) << lines[0];
        const auto after = nlohmann::json::parse(lines[1]);
        EXPECT_NE(after["room"], privateRoom) << lines[1];
        EXPECT_EQ(after["players"].size(), 3u) << lines[1];
    }
    // Cy, without the code, was never in it.
    const auto cyLines = RoomLines(Log("cy"));
    ASSERT_EQ(cyLines.size(), 31u) << Read(Log("cy"));
    for (const auto& line : cyLines) EXPECT_NE(nlohmann::json::parse(line)["room"], privateRoom) << line;
    // The server seated one player by code and closed the room when the last of the two left.
    const std::string server = Read(root_ / "realtime.log");
    EXPECT_NE(server.find("join_code id="), std::string::npos) << server;
    EXPECT_NE(server.find("private_closed room=" + std::to_string(privateRoom)), std::string::npos) << server;
    EXPECT_EQ(server.find(code), std::string::npos) << "the code is the room's key: never logged";
}
