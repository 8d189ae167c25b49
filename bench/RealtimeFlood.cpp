// Round trips of relayed messages between two honest players through the real realtime server on
// 127.0.0.1 (in this process, its real sockets and threads), quiet and under a flood of
// unauthenticated garbage from 256 source ports (half junk bytes, half well-formed requests with a
// stale token), in alternating half-second slices so both meet the same machine (a shared machine's
// load changes within seconds). Reported: round-trip percentiles quiet and under flood, round trips lost, the
// flood rate reached, and how the server disposed of the garbage. Target: the 95th percentile under flood at
// most twice the quiet one, and no round trip lost.
//   DORVEK_FLOOD_SECONDS (flooded seconds, default 10), DORVEK_FLOOD_RATE (datagrams per second,
//   default 100000), DORVEK_FLOOD_THREADS (server threads, default 0: one per core as the daemon).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
using dorvek::test::Encoded;
using Clock = std::chrono::steady_clock;

namespace {

struct Player : dorvek::test::RawPlayer {
    Player(std::uint16_t port, char device)
        : dorvek::test::RawPlayer(port, dorvek::test::LoginOf(static_cast<std::uint8_t>(device))) {
        if (header.room < 0) std::abort();
    }
    // The next relayed message whose payload is `payload`, within the time-out.
    bool Await(const Bytes& payload, int timeoutMs) const {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < until) {
            auto d = socket.Receive(std::max<int>(
                1, static_cast<int>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count())));
            protocol::UnreliableRelay relay;
            if (d && protocol::Decode(*d, relay) &&
                Bytes(relay.payload.begin(), relay.payload.end()) == payload)
                return true;
        }
        return false;
    }
};

struct Figures {
    std::vector<double> rtt;  // microseconds
    int lost = 0;
    void Add(const Figures& o) {
        rtt.insert(rtt.end(), o.rtt.begin(), o.rtt.end());
        lost += o.lost;
    }
    double Percentile(double p) {
        if (rtt.empty()) return 0;
        std::sort(rtt.begin(), rtt.end());
        return rtt[static_cast<std::size_t>(p * static_cast<double>(rtt.size() - 1))];
    }
};

// Round trips a -> b -> a, one every 20 ms (50 a second, within a session's relay budget), for `seconds`.
Figures RoundTrips(const Player& a, const Player& b, double seconds) {
    Figures f;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (std::uint32_t i = 1; Clock::now() < until; ++i) {
        const Bytes tag = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                           static_cast<std::uint8_t>(i >> 16)};
        const auto start = Clock::now();
        a.Say(tag);
        if (!b.Await(tag, 1000)) {
            ++f.lost;
            continue;
        }
        b.Say(tag);
        if (!a.Await(tag, 1000)) {
            ++f.lost;
            continue;
        }
        f.rtt.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        std::this_thread::sleep_until(start + std::chrono::milliseconds(20));
    }
    return f;
}

double Env(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::atof(v) : fallback;
}

}  // namespace

int main() {
    const double seconds = Env("DORVEK_FLOOD_SECONDS", 10);
    const double rate = Env("DORVEK_FLOOD_RATE", 100000);

    dorvek::realtime::Config config;
    config.listen = {0x7F000001u, 0};
    config.rooms = 4;
    // As the daemon runs by default (one thread per core) unless DORVEK_FLOOD_THREADS says otherwise.
    config.threads = static_cast<int>(Env("DORVEK_FLOOD_THREADS", 0));
    dorvek::realtime::Server server(config);
    server.GetCore().log = nullptr;
    std::string error;
    if (!server.Open(error)) {
        std::fprintf(stderr, "open: %s\n", error.c_str());
        return 1;
    }
    const std::uint16_t port = server.LocalAddress().port;
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.Run(stop, nullptr); });

    Player a(port, 'a'), b(port, 'b');

    std::atomic<bool> running{true}, flooding{false};
    std::atomic<long> sent{0};
    std::atomic<double> floodSeconds{0};
    std::thread flood([&] {
        std::vector<std::unique_ptr<dorvek::test::RawUdp>> ports;
        for (int i = 0; i < 256; ++i) ports.push_back(std::make_unique<dorvek::test::RawUdp>());
        const Bytes stale = Encoded(protocol::RoomsRequest{0x12345678u, 3, false, 0, 255});
        const Bytes junk(64, 0x5A);
        auto last = Clock::now();
        double on = 0;
        long n = 0;
        while (running) {
            // Paced in 1 ms slices to the asked rate, counting only the time the flood is on.
            const auto now = Clock::now();
            if (flooding) on += std::chrono::duration<double>(now - last).count();
            last = now;
            const long due = static_cast<long>(on * rate);
            for (; n < due; ++n) ports[static_cast<std::size_t>(n % 256)]->SendTo(port, n % 2 ? stale : junk);
            for (auto& p : ports) p->Drain();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        sent = n;
        floodSeconds = on;
    });
    Figures quiet, flooded;
    constexpr double kSlice = 0.5;
    double quietLeft = std::min(seconds, 5.0), floodLeft = seconds;
    for (int slice = 0; quietLeft > 0 || floodLeft > 0; ++slice) {
        const bool on = floodLeft > 0 && (slice % 2 == 1 || quietLeft <= 0);
        flooding = on;
        // What the other phase left in the server's buffers drains first.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (on ? flooded : quiet).Add(RoundTrips(a, b, kSlice));
        (on ? floodLeft : quietLeft) -= kSlice;
    }
    running = false;
    flood.join();
    stop = true;
    serving.join();

    const auto& c = server.GetCore().GetCounters();
    std::printf("realtime garbage flood: %.0f s at %.0f datagrams/s asked, %.0f reached, 256 source ports\n",
                seconds, rate, static_cast<double>(sent.load()) / std::max(floodSeconds.load(), 1e-9));
    std::printf("  %-8s %8s %8s %8s %8s %8s\n", "", "trips", "p50 us", "p95 us", "p99 us", "lost");
    for (auto* row : {&quiet, &flooded}) {
        const char* name = row == &quiet ? "quiet" : "flood";
        const auto trips = row->rtt.size();
        std::printf("  %-8s %8zu %8.0f %8.0f %8.0f %8d\n", name, trips, row->Percentile(0.5),
                    row->Percentile(0.95), row->Percentile(0.99), row->lost);
    }
    const double ratio = quiet.Percentile(0.95) > 0 ? flooded.Percentile(0.95) / quiet.Percentile(0.95) : 0;
    std::printf("  p95 flood / quiet: %.2f (target at most 2.00), lost: %d (target 0)\n", ratio,
                quiet.lost + flooded.lost);
    std::printf("  server: %s\n", c.ToString().c_str());
    return 0;
}
