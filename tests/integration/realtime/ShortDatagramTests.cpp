// The real server on 127.0.0.1 against datagrams cut short: after a whole datagram of each type has
// gone through the server's receive buffers, every shorter copy of it is dropped as malformed and
// answered with nothing, never completed from the bytes the buffer still holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/common/Messages.h"
#include "server/realtime/Server.h"
#include "tests/support/RawPlayer.h"
#include "tests/support/RawUdp.h"

namespace protocol = dorvek::protocol;
using Bytes = std::vector<std::uint8_t>;
using dorvek::test::Encoded;

namespace {}  // namespace

TEST(RealtimeShortDatagrams, EveryTypeCutShortIsDroppedWithoutAnAnswer) {
    dorvek::realtime::Config config;
    config.listen = {0x7F000001u, 0};
    config.rooms = 2;
    dorvek::realtime::Server server(config);
    server.GetCore().log = nullptr;
    std::string error;
    ASSERT_TRUE(server.Open(error)) << error;
    const std::uint16_t port = server.LocalAddress().port;
    dorvek::test::RawUdp client;

    // A real session, seated, so whole datagrams of every type are answered or relayed.
    protocol::LoginRequest login;
    login.device.fill('s');
    client.SendTo(port, Encoded(protocol::Seal(login, config.checksumKey)));
    server.RunOnce(100);
    auto reply = client.Receive(1000);
    ASSERT_TRUE(reply);
    protocol::LoginReply session;
    ASSERT_TRUE(protocol::Decode(*reply, session));
    client.SendTo(port, Encoded(protocol::JoinRequest{session.token, session.id, 0}));
    server.RunOnce(100);
    ASSERT_TRUE(client.Receive(1000));
    const protocol::ClientHeader header{session.token, session.id, 0, 0};
    const std::uint8_t payload[] = {1, 2, 3};
    protocol::LogoutRequest logout{header, 0};

    const std::vector<std::pair<const char*, Bytes>> whole = {
        {"ping", Encoded(protocol::PingRequest{header, 42})},
        {"rooms", Encoded(protocol::RoomsRequest{session.token, session.id, false, 0, 2})},
        {"join", Encoded(protocol::JoinRequest{session.token, session.id, 0})},
        {"leave", Encoded(protocol::LeaveRequest{header})},
        {"unreliable", Encoded(protocol::UnreliableRequest{header, protocol::kTargetAllByte, payload})},
        {"reliable", Encoded(protocol::ReliableRequest{header, 0, 7, payload})},
        {"relied", Encoded(protocol::ReliedRequest{header, 0, 7})},
        {"logout", Encoded(protocol::Seal(logout, config.checksumKey))},
        {"login", Encoded(protocol::Seal(login, config.checksumKey))},
    };
    for (const auto& [name, datagram] : whole) {
        // Leave and Logout would end the seat or the session the next cases need: their whole form
        // goes last, once.
        const bool ends = std::string(name) == "leave" || std::string(name) == "logout";
        for (std::size_t n = 1; n < datagram.size(); ++n) {
            if (!ends) {
                client.SendTo(port, datagram);
                server.RunOnce(100);
                client.Drain();
            }
            const auto malformed = server.GetCore().GetCounters().malformed;
            client.SendTo(port, datagram.data(), n);
            server.RunOnce(100);
            EXPECT_FALSE(client.Receive(5)) << name << " cut to " << n;
            EXPECT_EQ(server.GetCore().GetCounters().malformed, malformed + 1) << name << " cut to " << n;
        }
    }
}
