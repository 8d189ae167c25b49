#pragma once
// What the tests of dorvek-bots as a process read: its log file whole, its admin port, and the rooms'
// player counts as the server reports them.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server/common/Messages.h"
#include "tests/support/RawPlayer.h"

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

}  // namespace dorvek::test
