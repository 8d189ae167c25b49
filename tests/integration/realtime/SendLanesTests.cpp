// The real server on 127.0.0.1 sending on four threads: every room's relays arrive complete and in
// the order they were sent, while four rooms talk at once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/common/Messages.h"
#include "server/realtime/Server.h"
#include "tests/support/RawPlayer.h"
#include "tests/support/RawUdp.h"

namespace protocol = dorvek::protocol;
using Bytes = std::vector<std::uint8_t>;
using testsupport::Encoded;

namespace {}  // namespace

// Each of four rooms gets one sender and one listener, and the listener's list must come out as 0,
// 1, 2 up to 1999 with no gap. The server runs on its own thread while the test thread plays all
// eight clients. It sends a wave of 100 messages per room, reads every room's share back, and only
// then sends the next wave. The lists are checked after the server thread has ended.
TEST(RealtimeSendLanes, EachRoomsRelaysArriveInOrderAcrossFourSendThreads) {
    dorvek::realtime::Config config;
    config.listen = {0x7F000001u, 0};
    config.rooms = 4;
    config.sendThreads = 4;
    // Each sender posts 2000 messages in quick succession; limits this high keep rate limiting
    // from being the cause of a missing relay.
    config.relaysPerSecond = 1e9;
    config.relaysBurst = 1e9;
    dorvek::realtime::Server server(config);
    server.GetCore().log = nullptr;
    std::string error;
    ASSERT_TRUE(server.Open(error)) << error;
    const std::uint16_t port = server.LocalAddress().port;
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.Run(stop, nullptr); });

    std::vector<std::unique_ptr<testsupport::RawPlayer>> senders, listeners;
    for (std::int16_t room = 0; room < 4; ++room) {
        const auto device = [](int n) { return testsupport::LoginOf(static_cast<std::uint8_t>('a' + n)); };
        // Room 3 uses devices 'g' and 'h', so no two players log in as the same device.
        senders.push_back(std::make_unique<testsupport::RawPlayer>(port, device(room * 2), room));
        listeners.push_back(std::make_unique<testsupport::RawPlayer>(port, device(room * 2 + 1), room));
        ASSERT_EQ(listeners.back()->header.room, room);
    }
    // Waves small enough for a listener's socket buffer; each wave's messages interleave the rooms.
    std::vector<std::vector<int>> heard(4);
    constexpr int kWaves = 20, kPerWave = 100;
    for (int wave = 0; wave < kWaves; ++wave) {
        for (int i = 0; i < kPerWave; ++i)
            for (int room = 0; room < 4; ++room) {
                const int seq = wave * kPerWave + i;
                // Low byte first: 300 travels as 44, 1 and is read back as 44 | (1 << 8).
                const Bytes payload = {static_cast<std::uint8_t>(seq), static_cast<std::uint8_t>(seq >> 8)};
                senders[static_cast<std::size_t>(room)]->socket.SendTo(
                    port, Encoded(protocol::UnreliableRequest{senders[static_cast<std::size_t>(room)]->header,
                                                              protocol::kTargetOtherByte, payload}));
            }
        for (int room = 0; room < 4; ++room) {
            auto& got = heard[static_cast<std::size_t>(room)];
            // The target is cumulative, 100 after the first wave and 200 after the second. A lost
            // relay ends the loop through the empty Receive, and the size check below reports it.
            while (static_cast<int>(got.size()) < (wave + 1) * kPerWave) {
                auto d = listeners[static_cast<std::size_t>(room)]->socket.Receive(1000);
                if (!d) break;
                protocol::UnreliableRelay relay;
                if (protocol::Decode(*d, relay) && relay.payload.size() == 2)
                    got.push_back(relay.payload[0] | (relay.payload[1] << 8));
            }
        }
    }
    // Joined before the checks, because a failing ASSERT returns at once and destroying a joinable
    // std::thread terminates the process.
    stop = true;
    serving.join();
    for (int room = 0; room < 4; ++room) {
        const auto& got = heard[static_cast<std::size_t>(room)];
        ASSERT_EQ(got.size(), static_cast<std::size_t>(kWaves * kPerWave)) << "room " << room;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], static_cast<int>(i)) << "room " << room;
    }
}
