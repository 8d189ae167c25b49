#pragma once
// What the tests of dorvek-bots as a process read: its log file whole, its admin port, and the rooms'
// player counts as the server reports them.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "server/common/Messages.h"
#include "tests/support/RawPlayer.h"
#include "tests/support/RoomHuman.h"

namespace dorvek::test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The port of the admin endpoint a host's log announces; 0 before it does.
inline std::uint16_t AdminPortIn(const std::string& log) {
    const std::string mark = "Admin endpoint on 127.0.0.1:";
    const auto at = log.find(mark);
    return at == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(log.substr(at + mark.size())));
}

// Reads the rooms' player counts as an unseated session (an operator's view of the server).
class RoomCount {
  public:
    explicit RoomCount(std::uint16_t port) : player_(port, dorvek::test::LoginOf('c'), -2) {}
    int Of(int room) {
        dorvek::protocol::RoomsReply reply;
        const auto& s = player_.session;
        if (!player_.Ask(dorvek::test::Encoded(dorvek::protocol::RoomsRequest{s.token, s.id, false, 0, 4}),
                         reply))
            return -1;
        return reply.count > room ? reply.players[static_cast<std::size_t>(room)] : -1;
    }

  private:
    dorvek::test::RawPlayer player_;  // room -2 asks for no seat: the Join is refused as Invalid
};

// A human driving in room 0 while the test waits for the host: `RunUntil` updates it every 10 ms and
// notes, four times a second, the most players the room had (`most`, which the test clears).
class WatchedRoom {
  public:
    WatchedRoom(RoomHuman& human, RoomCount& count) : human_(human), count_(count) {}
    double Clock() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const double until = Clock() + seconds;
        for (;;) {
            human_.Update(Clock(), 0.01f);
            if (Clock() >= nextCount_) {
                nextCount_ = Clock() + 0.25;
                most = std::max(most, count_.Of(0));
            }
            if (done()) return true;
            if (Clock() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    int most = 0;

  private:
    RoomHuman& human_;
    RoomCount& count_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    double nextCount_ = 0;
};

}  // namespace dorvek::test
