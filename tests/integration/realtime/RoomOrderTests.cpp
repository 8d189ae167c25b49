// The real server on 127.0.0.1 with four threads: senders of one room sit on different threads'
// sockets, yet every listener of the room hears the room's relays complete, each sender's in the order
// sent, and all listeners in one and the same order, while another room talks at once. Both ways a
// relay reaches its room's thread: put there by the kernel's room filter (no relay lands elsewhere),
// or landing by source address and handed over.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/common/Messages.h"
#include "server/realtime/Server.h"
#include "tests/support/RawPlayer.h"
#include "tests/support/RawUdp.h"

namespace protocol = dorvek::protocol;
using Bytes = std::vector<std::uint8_t>;
using dorvek::test::Encoded;
using dorvek::test::RawPlayer;

namespace {

// The thread whose socket the kernel gave this player: the one whose count grew while it joined.
int ThreadOf(const std::vector<std::uint64_t>& before, const std::vector<std::uint64_t>& after) {
    for (std::size_t t = 0; t < before.size(); ++t)
        if (after[t] != before[t]) return static_cast<int>(t);
    return -1;
}

struct Heard {
    int sender;
    int seq;
    bool operator==(const Heard&) const = default;
};

void ExpectOneRoomOrder(bool steerByRoom) {
    dorvek::realtime::Config config;
    config.listen = {0x7F000001u, 0};
    config.rooms = 2;
    config.threads = 4;
    config.relaysPerSecond = 1e9;
    config.relaysBurst = 1e9;
    config.newSessionsHostBurst = 100;
    config.steerByRoom = steerByRoom;
    dorvek::realtime::Server server(config);
    server.GetCore().log = nullptr;
    std::string error;
    ASSERT_TRUE(server.Open(error)) << error;
    ASSERT_EQ(server.Threads(), 4);
    ASSERT_EQ(server.SteersByRoom(), steerByRoom);
    const std::uint16_t port = server.LocalAddress().port;
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.Run(stop, nullptr); });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join() {
            stop = true;
            thread.join();
        }
    } joinAtEnd{stop, serving};

    // Room 0: senders until they arrive on at least three different threads (the kernel picks by
    // source address), and three listeners. Room 1: one sender and one listener, busy at the same time.
    std::uint8_t device = 'a';
    std::vector<std::unique_ptr<RawPlayer>> senders;
    std::set<int> senderThreads;
    while (senderThreads.size() < 3 && senders.size() < 12) {
        const auto before = server.ReceivedPerThread();
        senders.push_back(std::make_unique<RawPlayer>(port, dorvek::test::LoginOf(device++), 0));
        ASSERT_EQ(senders.back()->header.room, 0);
        senderThreads.insert(ThreadOf(before, server.ReceivedPerThread()));
    }
    ASSERT_GE(senderThreads.size(), 3u);
    std::vector<std::unique_ptr<RawPlayer>> listeners;
    for (int i = 0; i < 3; ++i) {
        listeners.push_back(std::make_unique<RawPlayer>(port, dorvek::test::LoginOf(device++), 0));
        ASSERT_EQ(listeners.back()->header.room, 0);
        const int size = 1 << 20;
        ::setsockopt(listeners.back()->socket.Fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    RawPlayer otherSender(port, dorvek::test::LoginOf(device++), 1);
    RawPlayer otherListener(port, dorvek::test::LoginOf(device++), 1);
    ASSERT_EQ(otherListener.header.room, 1);

    // Waves small enough for the listeners' buffers; in each, the senders' messages interleave.
    const auto receivedBefore = server.ReceivedPerThread();
    constexpr int kWaves = 10, kPerWave = 30;
    const std::size_t perWave = senders.size() * kPerWave;
    std::vector<std::vector<Heard>> heard(listeners.size());
    for (int wave = 0; wave < kWaves; ++wave) {
        for (int i = 0; i < kPerWave; ++i) {
            const int seq = wave * kPerWave + i;
            for (std::size_t s = 0; s < senders.size(); ++s)
                senders[s]->Say({static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(seq),
                                 static_cast<std::uint8_t>(seq >> 8)});
            otherSender.Say({0xEE, static_cast<std::uint8_t>(seq), static_cast<std::uint8_t>(seq >> 8)});
        }
        for (std::size_t l = 0; l < listeners.size(); ++l) {
            auto& got = heard[l];
            while (got.size() < (static_cast<std::size_t>(wave) + 1) * perWave) {
                auto d = listeners[l]->socket.Receive(1000);
                if (!d) break;
                protocol::UnreliableRelay relay;
                ASSERT_TRUE(protocol::Decode(*d, relay));
                ASSERT_EQ(relay.payload.size(), 3u);
                ASSERT_NE(relay.payload[0], 0xEE) << "a relay of room 1 reached room 0";
                got.push_back({relay.payload[0], relay.payload[1] | (relay.payload[2] << 8)});
            }
        }
        otherListener.socket.Drain();
    }
    // Where the relays landed: steered, only on the rooms' threads (room 0 on 0, room 1 on 1);
    // otherwise on the senders' threads.
    const auto receivedAfter = server.ReceivedPerThread();
    int landedOn = 0;
    for (std::size_t t = 0; t < receivedAfter.size(); ++t) {
        const bool landed = receivedAfter[t] != receivedBefore[t];
        landedOn += landed ? 1 : 0;
        if (steerByRoom && t >= 2) EXPECT_FALSE(landed) << "a relay landed on thread " << t;
    }
    EXPECT_GE(landedOn, steerByRoom ? 2 : 3);

    for (std::size_t l = 0; l < listeners.size(); ++l) {
        ASSERT_EQ(heard[l].size(), kWaves * perWave) << "listener " << l;
        std::vector<int> next(senders.size(), 0);
        for (const Heard& h : heard[l]) {
            ASSERT_LT(h.sender, static_cast<int>(senders.size()));
            ASSERT_EQ(h.seq, next[static_cast<std::size_t>(h.sender)]++)
                << "listener " << l << " sender " << h.sender;
        }
        EXPECT_TRUE(heard[l] == heard[0]) << "listener " << l << " heard the room in another order";
    }
}

}  // namespace

TEST(RealtimeRoomOrder, EveryListenerHearsTheRoomInOneOrderWhileSendersSitOnSeveralThreads) {
    for (const bool steer : {true, false}) {
        SCOPED_TRACE(steer ? "steered by room" : "handed over");
        ExpectOneRoomOrder(steer);
    }
}

namespace {

// Players who each send `perSender` relays and then a Leave at once, in rooms 0..rooms-1 of a server
// with `threads` threads; returns the relays the rooms' listeners missed. `stepped`: the server is
// stepped on this thread after everything was sent (RunOnce takes the threads' sockets in turn, so a
// Leave that reached another socket than its relays is handled first); otherwise its threads run.
int RelaysLostBeforeLeave(int threads, int rooms, int sendersPerRoom, int perSender, bool stepped) {
    dorvek::realtime::Config config;
    config.listen = {0x7F000001u, 0};
    config.rooms = rooms;
    config.threads = threads;
    config.relaysPerSecond = 1e9;
    config.relaysBurst = 1e9;
    config.newSessionsHostBurst = 1000;
    config.unauthenticatedHostBurst = 1000;
    config.unauthenticatedBurst = 1000;
    dorvek::realtime::Server server(config);
    server.GetCore().log = nullptr;
    std::string error;
    EXPECT_TRUE(server.Open(error)) << error;
    EXPECT_TRUE(server.SteersByRoom());
    const std::uint16_t port = server.LocalAddress().port;
    auto stop = std::make_unique<std::atomic<bool>>(false);
    std::thread serving([&] { server.Run(*stop, nullptr); });

    std::vector<std::unique_ptr<RawPlayer>> listeners, senders;
    int device = 1;
    auto login = [&device] {
        protocol::LoginRequest l;
        l.device.fill(0x5A);
        l.device[0] = static_cast<std::uint8_t>(device);
        l.device[1] = static_cast<std::uint8_t>(device >> 8);
        ++device;
        return protocol::Seal(l, protocol::kDevelopmentChecksumKey);
    };
    for (int r = 0; r < rooms; ++r) {
        listeners.push_back(std::make_unique<RawPlayer>(port, login(), static_cast<std::int16_t>(r)));
        const int size = 1 << 20;
        ::setsockopt(listeners.back()->socket.Fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        for (int s = 0; s < sendersPerRoom; ++s)
            // Source addresses spread over 127.0.0.x, so the kernel spreads their requests.
            senders.push_back(std::make_unique<RawPlayer>(
                port, login(), static_cast<std::int16_t>(r),
                INADDR_LOOPBACK + 1 + static_cast<std::uint32_t>(senders.size() % 200)));
    }
    for (const auto& l : listeners) EXPECT_GE(l->header.room, 0);
    for (const auto& s : senders) EXPECT_GE(s->header.room, 0);
    if (stepped) {
        *stop = true;
        serving.join();
    }
    for (const auto& s : senders) {
        for (int i = 0; i < perSender; ++i) s->Say({static_cast<std::uint8_t>(i)});
        s->socket.SendTo(port, Encoded(protocol::LeaveRequest{s->header}));
    }
    if (stepped)
        while (server.RunOnce(100) > 0) {
        }
    int lost = 0;
    for (const auto& l : listeners) {
        int heard = 0;
        while (heard < sendersPerRoom * perSender) {
            auto d = l->socket.Receive(stepped ? 0 : 500);
            if (!d) break;
            protocol::UnreliableRelay relay;
            if (protocol::Decode(*d, relay)) ++heard;
        }
        lost += sendersPerRoom * perSender - heard;
    }
    if (!stepped) {
        *stop = true;
        serving.join();
    }
    return lost;
}

}  // namespace

// A client's Leave reaches the server right behind its last relays; were it handled first, they would
// be refused as coming from no room. Steered, a seated client's requests go to its room's thread with
// its relays, so they are handled in the order sent, stepped or with every thread running.
TEST(RealtimeRoomOrder, ALeaveNeverOvertakesTheSendersLastRelays) {
    EXPECT_EQ(RelaysLostBeforeLeave(4, 4, 3, 20, true), 0);
    const int lost = RelaysLostBeforeLeave(8, 8, 6, 30, false);
    std::printf("[ leave order ] 8 threads: %d of %d relays sent before a Leave lost\n", lost, 8 * 6 * 30);
    EXPECT_EQ(lost, 0);
}
