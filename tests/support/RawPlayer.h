#pragma once
// A realtime player made of a bare UDP socket and the shared wire codec: logs in, takes a seat and
// speaks, datagram by datagram, for tests and benchmarks that drive the real server from outside.

#include <chrono>
#include <cstdint>
#include <vector>

#include "server/common/Messages.h"
#include "tests/support/RawUdp.h"

namespace dorvek::test {

// One message as its datagram.
template <typename M>
std::vector<std::uint8_t> Encoded(const M& m) {
    std::vector<std::uint8_t> out(dorvek::protocol::kMaxDatagramSize);
    out.resize(static_cast<std::size_t>(dorvek::protocol::Encode(m, out)));
    return out;
}

// A sealed login of a device filled with one byte value.
inline dorvek::protocol::LoginRequest LoginOf(std::uint8_t fill) {
    dorvek::protocol::LoginRequest login;
    login.device.fill(fill);
    return dorvek::protocol::Seal(login, dorvek::protocol::kDevelopmentChecksumKey);
}

struct RawPlayer {
    // Logs in with `login` and joins `room` (-1: any) on the server at `port` of 127.0.0.1, from an
    // address of `ip`. On failure `header.room` stays -1.
    RawPlayer(std::uint16_t port, const dorvek::protocol::LoginRequest& login, std::int16_t room = 0,
              std::uint32_t ip = INADDR_LOOPBACK)
        : socket(ip), port(port) {
        if (!Ask(Encoded(login), session)) return;
        dorvek::protocol::JoinReply joined;
        if (!Ask(Encoded(dorvek::protocol::JoinRequest{session.token, session.id, room}), joined)) return;
        header = {session.token, session.id, joined.room, joined.index};
    }
    // As the game does: a request is repeated every second until its answer comes (five tries).
    template <typename Reply>
    bool Ask(const std::vector<std::uint8_t>& request, Reply& reply) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            socket.SendTo(port, request);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (std::chrono::steady_clock::now() < until)
                if (auto d = socket.Receive(100); d && dorvek::protocol::Decode(*d, reply)) return true;
        }
        return false;
    }
    // An unreliable message to everyone else in the room.
    void Say(const std::vector<std::uint8_t>& payload) const {
        socket.SendTo(port, Encoded(dorvek::protocol::UnreliableRequest{
                                header, dorvek::protocol::kTargetOtherByte, payload}));
    }

    RawUdp socket;
    std::uint16_t port;
    dorvek::protocol::LoginReply session;
    dorvek::protocol::ClientHeader header;
};

}  // namespace dorvek::test
