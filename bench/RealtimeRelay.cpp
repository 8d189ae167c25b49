// The realtime server relaying for 500 clients in 32 rooms, each sending its car state to the others
// (15 messages a second in the game; here as fast as the server takes them), on real UDP sockets on
// 127.0.0.1. Side by side in the same run: a minimal relay loop on the same sockets that checks
// nothing and looks the room up by source port — the ceiling of this machine's loopback path.
// Reported: datagrams relayed per second of the server's own (single-core) time, and allocations
// per relayed datagram in the real server. Target: at least half the ceiling, zero allocations.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/UdpSocket.h"
#include "server/common/Protocol.h"
#include "server/realtime/Server.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/OneHostLimits.h"

namespace {

namespace protocol = dorvek::protocol;
// Clients are spread by number modulo kRooms. Since 500 = 32 * 15 + 20, rooms 0 to 19 are asked
// for by 16 clients and rooms 20 to 31 by 15. One full round therefore fans out to 20 * 16 * 15 +
// 12 * 15 * 14 = 7320 datagrams.
constexpr int kClients = 500;
constexpr int kRooms = 32;
constexpr int kPayload = 40;  // a typical in-play state

// One simulated player. The token, id, room and index stay at their defaults until LogInAndJoin
// fills them from the server's replies. The message is built once there and then sent unchanged in
// every round, so sending costs no encoding.
struct Client {
    engine::UdpSocket socket;
    std::uint32_t token = 0;
    std::int16_t id = -1, room = -1;
    std::int8_t index = -1;
    std::uint8_t message[protocol::kUnreliableHeaderSize + kPayload] = {};
};

// The fixture both benchmarks share: a live server plus 500 clients that are already logged in and
// joined. The constructor throws if the server cannot open or a client gets no reply, so a
// finished Setup has every client in a room.
struct Setup {
    std::unique_ptr<dorvek::realtime::Server> server;
    std::vector<std::unique_ptr<Client>> clients;
    engine::UdpAddress serverAddress;
    // For the minimal relay: room members by client port.
    std::vector<std::vector<engine::UdpAddress>> members;
    // Indexed directly by UDP port, with -1 for ports that belong to no client. The 65536 entries
    // cover every 16-bit port, so the lookup needs no range check.
    std::vector<int> roomOfPort;

    Setup() {
        dorvek::realtime::Config config;
        config.listen = {0x7F000001u, 0};
        config.rooms = kRooms;
        config.maxSessions = kClients + 10;
        // One socket and the calling thread: the server's single-core cost.
        config.threads = 1;
        // All 500 clients come from the single address 127.0.0.1. The config has to be adjusted
        // before the server is constructed from it.
        dorvek::test::LiftOneHostLimits(config);
        server = std::make_unique<dorvek::realtime::Server>(config);
        server->GetCore().log = nullptr;
        std::string error;
        if (!server->Open(error)) throw std::runtime_error(error);
        serverAddress = {0x7F000001u, server->LocalAddress().port};
        members.resize(kRooms);
        roomOfPort.assign(65536, -1);
        for (int i = 0; i < kClients; ++i) {
            auto c = std::make_unique<Client>();
            c->socket.Bind({0x7F000001u, 0});
            LogInAndJoin(*c, i);
            clients.push_back(std::move(c));
        }
    }
    // Sends a request and runs the server on this same thread until a reply with the same type
    // byte arrives. Each attempt sends the request again, up to 100 times, and reads at most one
    // datagram; one of another type is dropped. Needs serverAddress to be set.
    std::vector<std::uint8_t> Exchange(Client& c, const std::uint8_t* request, int size) {
        std::uint8_t reply[512];
        for (int attempt = 0; attempt < 100; ++attempt) {
            c.socket.Send(serverAddress, request, static_cast<std::size_t>(size));
            server->RunOnce(10);
            engine::UdpAddress from;
            const int n = c.socket.Receive(reply, sizeof reply, &from);
            if (n > 0 && reply[0] == request[0]) return {reply, reply + n};
        }
        throw std::runtime_error("no reply");
    }
    // Takes one client through login and then join, in that order because the join carries the
    // token and id from the login reply. For n = 37 the name is bench-client-00037 and the
    // requested room is 37 % 32 = 5.
    void LogInAndJoin(Client& c, int n) {
        std::uint8_t login[protocol::kLoginRequestSize] = {10};
        std::snprintf(reinterpret_cast<char*>(login + 1), 32, "bench-client-%05d", n);
        // The checksum covers the first 33 bytes, the type byte and the 32-byte name field, and is
        // stored right behind them. It must be computed after the name is written.
        protocol::WriteU32(login + 33,
                           protocol::ComputeChecksum(login, 33, protocol::kDevelopmentChecksumKey));
        auto r = Exchange(c, login, sizeof login);
        c.token = protocol::ReadU32(r.data() + 2);
        c.id = protocol::ReadI16(r.data() + 6);
        std::uint8_t join[protocol::kJoinRequestSize] = {30};
        protocol::WriteU32(join + 1, c.token);
        protocol::WriteI16(join + 5, c.id);
        protocol::WriteI16(join + 7, static_cast<std::int16_t>(n % kRooms));
        r = Exchange(c, join, sizeof join);
        c.room = protocol::ReadI16(r.data() + 2);
        c.index = static_cast<std::int8_t>(r[4]);
        // Header layout: type at 0, token at 1 to 4, id at 5 and 6, room at 7 and 8, index at 9,
        // target at 10, payload length at 11. The payload itself stays zero. The minimal relay
        // relies on these offsets when it rewrites the datagram.
        std::uint8_t* m = c.message;
        m[0] = 40;
        protocol::WriteU32(m + 1, c.token);
        protocol::WriteI16(m + 5, c.id);
        protocol::WriteI16(m + 7, c.room);
        m[9] = static_cast<std::uint8_t>(c.index);
        m[10] = protocol::kTargetOtherByte;
        m[11] = kPayload;
        const auto local = c.socket.LocalAddress();
        // Uses the room from the join reply, not the requested one, so the minimal relay groups
        // clients as the server does. That room must lie in 0 to kRooms - 1, as it indexes
        // members.
        members[static_cast<std::size_t>(c.room)].push_back(local);
        roomOfPort[local.port] = c.room;
    }
    void SendAll() {
        for (auto& c : clients) c->socket.Send(serverAddress, c->message, sizeof c->message);
    }
    // Empties every client's receive queue and returns the number of datagrams read. Without this
    // between rounds, relayed datagrams would pile up in the socket buffers and affect later
    // rounds.
    std::size_t DrainClients() {
        std::uint8_t buffer[512];
        std::size_t n = 0;
        engine::UdpAddress from;
        for (auto& c : clients)
            while (c->socket.Receive(buffer, sizeof buffer, &from) > 0) ++n;
        return n;
    }
};

Setup& Shared() {
    // Built on the first call and kept until exit, so the 500 logins happen once and both
    // benchmarks use the same sockets and rooms.
    static Setup setup;
    return setup;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_RealtimeServerRelay(benchmark::State& state) {
    Setup& s = Shared();
    s.DrainClients();
    std::uint64_t relayed = 0;
    long long allocations = 0;
    for (auto _ : state) {
        // Queued before the clock starts, so the cost of the clients' sends is not charged to the
        // server.
        s.SendAll();
        // The counter keeps growing across rounds, so each round adds only the difference from
        // this reading.
        const auto before = s.server->GetCore().GetCounters().relayed;
        dorvek::test::AllocationScope scope;
        const auto start = std::chrono::steady_clock::now();
        int handled = 0;
        while (handled < kClients) {
            const int n = s.server->RunOnce(0);
            // Datagrams may be lost when a socket buffer is full, so fewer than kClients can
            // arrive. Stopping on an empty pass keeps the loop from waiting for them forever.
            if (n == 0) break;
            handled += n;
        }
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        allocations += scope.Count();
        relayed += s.server->GetCore().GetCounters().relayed - before;
        s.DrainClients();
    }
    state.counters["relayed_per_s_per_core"] =
        benchmark::Counter(static_cast<double>(relayed), benchmark::Counter::kIsRate);
    state.counters["allocs_per_datagram"] =
        relayed ? static_cast<double>(allocations) / static_cast<double>(relayed) : 0.0;
    // What the game needs: every client's 15 messages a second relayed to the rest of its room.
    state.counters["needed_per_s"] = kClients * 15.0 * (kClients / double(kRooms) - 1);
}
// Manual time makes the rate counters divide by the measured relay time alone, leaving out sending
// and draining.
BENCHMARK(BM_RealtimeServerRelay)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The ceiling: the same sockets, recvmmsg/sendmmsg, no checks, a table lookup for the room.
void BM_MinimalRelayCeiling(benchmark::State& state) {
    Setup& s = Shared();
    s.DrainClients();
    // Reads straight from the server's own socket, so clients keep the same destination. RunOnce
    // is not called here, which leaves all the datagrams to this loop.
    const int fd = s.server->NativeHandle();
    constexpr int kBatch = 64;
    std::vector<std::uint8_t> buffers(kBatch * 512);
    mmsghdr in[kBatch];
    iovec inVec[kBatch];
    sockaddr_in inAddr[kBatch];
    // Room for a full batch: with at most 16 clients in a room each datagram goes to 15 others,
    // and 64 * 15 = 960 fits in 1024. Larger rooms need a larger factor.
    constexpr int kOut = kBatch * 16;
    std::vector<mmsghdr> out(kOut);
    std::vector<iovec> outVec(kOut);
    std::vector<sockaddr_in> outAddr(kOut);
    std::uint64_t relayed = 0;
    for (auto _ : state) {
        s.SendAll();
        const auto start = std::chrono::steady_clock::now();
        int handled = 0;
        while (handled < kClients) {
            for (int i = 0; i < kBatch; ++i) {
                inVec[i] = {buffers.data() + i * 512, 512};
                // The headers are set up again for each batch because recvmmsg writes the address
                // length and the message length back into them.
                in[i] = {};
                in[i].msg_hdr.msg_name = &inAddr[i];
                in[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                in[i].msg_hdr.msg_iov = &inVec[i];
                in[i].msg_hdr.msg_iovlen = 1;
            }
            const int n = ::recvmmsg(fd, in, kBatch, MSG_DONTWAIT, nullptr);
            if (n <= 0) break;
            handled += n;
            int count = 0;
            for (int i = 0; i < n; ++i) {
                const std::uint16_t port = ntohs(inAddr[i].sin_port);
                const int room = s.roomOfPort[port];
                if (room < 0) continue;
                std::uint8_t* b = buffers.data() + i * 512;
                // Rewrite in place to the relayed form: type, sender, n, payload (from offset 9).
                b[10] = b[9];
                // The index had to be copied to offset 10 first, since this overwrites it. The
                // outgoing datagram is then 40, index, payload length, payload, which is 9 bytes
                // shorter than the one received.
                b[9] = 40;
                for (const auto& to : s.members[static_cast<std::size_t>(room)]) {
                    // The port alone identifies the sender, as all clients share one address.
                    if (to.port == port) continue;
                    sockaddr_in& a = outAddr[static_cast<std::size_t>(count)];
                    a = {};
                    a.sin_family = AF_INET;
                    a.sin_port = htons(to.port);
                    a.sin_addr.s_addr = htonl(to.ip);
                    // All recipients point at the same bytes in the receive buffer, so nothing is
                    // copied per recipient. The batch must be sent before the next recvmmsg reuses
                    // that buffer.
                    outVec[static_cast<std::size_t>(count)] = {b + 9, in[i].msg_len - 9};
                    out[static_cast<std::size_t>(count)] = {};
                    out[static_cast<std::size_t>(count)].msg_hdr.msg_name = &a;
                    out[static_cast<std::size_t>(count)].msg_hdr.msg_namelen = sizeof a;
                    out[static_cast<std::size_t>(count)].msg_hdr.msg_iov =
                        &outVec[static_cast<std::size_t>(count)];
                    out[static_cast<std::size_t>(count)].msg_hdr.msg_iovlen = 1;
                    ++count;
                }
            }
            int sent = 0;
            while (sent < count) {
                // sendmmsg may accept only part of the list, so the loop continues from the first
                // unsent entry.
                const int m = ::sendmmsg(fd, out.data() + sent, static_cast<unsigned>(count - sent), 0);
                if (m <= 0) break;
                sent += m;
            }
            relayed += static_cast<std::uint64_t>(count);
        }
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
        s.DrainClients();
    }
    state.counters["relayed_per_s_per_core"] =
        benchmark::Counter(static_cast<double>(relayed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MinimalRelayCeiling)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
