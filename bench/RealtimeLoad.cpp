// End-to-end load on the real dorvek-realtime daemon (the built binary, its own process) from real UDP
// clients on 127.0.0.1: full rooms of 16, every client sending its state to the other 15 at a fixed
// rate, for each offered load at 1 and at 4 send threads. Reported per run: relayed datagrams
// received per second, relay latency percentiles (send to arrival) and loss. Beside it, the minimal
// relay ceiling measured the same way: a loop that receives and forwards with no checks at all,
// looking the room up by source port. Targets: 4 threads at least 3 times the single-thread rate;
// median latency under 1 ms up to 80 % of capacity; overload drops (loss) instead of queueing.
//   DORVEK_LOAD_ROOMS (default 16), DORVEK_LOAD_SECONDS per run (default 3),
//   DORVEK_LOAD_RATES (messages per client per second, default "15,60,120,240,480").
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/common/Messages.h"
#include "tests/support/RawPlayer.h"
#include "tests/support/RawUdp.h"

namespace protocol = dorvek::protocol;
using Bytes = std::vector<std::uint8_t>;
using testsupport::Encoded;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRoomSize = 16;
constexpr int kGenerators = 4;

double Env(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::atof(v) : fallback;
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Client {
    testsupport::RawUdp socket;
    protocol::ClientHeader header;
};

// The daemon with the limits of one honest host lifted (every client here comes from 127.0.0.1).
struct Daemon {
    pid_t pid = -1;
    std::uint16_t port = 0;
    std::filesystem::path log;
    Daemon(int rooms, int threads) {
        log = std::filesystem::temp_directory_path() / ("dorvek-load-" + std::to_string(::getpid()) + ".log");
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            FILE* f = std::fopen(log.c_str(), "w");
            ::dup2(fileno(f), 2);
            // The daemon built beside this benchmark.
            const std::string bin =
                (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "dorvek-realtime").string();
            const std::string r = std::to_string(rooms), t = std::to_string(threads);
            ::execl(bin.c_str(), bin.c_str(), "--listen", "127.0.0.1:0", "--rooms", r.c_str(),
                    "--send-threads", t.c_str(), "--relays-per-second", "1e9", "--relays-burst", "1e9",
                    "--new-sessions-host-per-second", "1e6", "--new-sessions-host-burst", "1e6",
                    "--unauthenticated-host-per-second", "1e6", "--unauthenticated-host-burst", "1e6",
                    "--unauthenticated-per-second", "1e6", "--unauthenticated-burst", "1e6",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 500 && port == 0; ++i) {
            std::ifstream in(log);
            std::stringstream s;
            s << in.rdbuf();
            const auto at = s.str().find("listening on 127.0.0.1:");
            if (at != std::string::npos)
                port = static_cast<std::uint16_t>(std::stoi(s.str().substr(at + 23)));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Daemon() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        std::filesystem::remove(log);
    }
};

// The ceiling: receive and forward to the other members of the sender's room, nothing checked.
struct MinimalRelay {
    int fd = -1;
    std::uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::vector<sockaddr_in> members;  // by client order; room = order / 16
    MinimalRelay() {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int size = 8 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size);
        timeval tv{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    void Start() {
        thread = std::thread([this] {
            std::vector<int> roomOf(65536, -1);
            for (std::size_t i = 0; i < members.size(); ++i)
                roomOf[ntohs(members[i].sin_port)] = static_cast<int>(i);
            std::uint8_t in[64][512];
            mmsghdr rh[64], sh[64 * kRoomSize];
            iovec rv[64], sv[64 * kRoomSize];
            sockaddr_in from[64];
            while (!stop) {
                for (int i = 0; i < 64; ++i) {
                    rv[i] = {in[i], 512};
                    rh[i] = mmsghdr{};
                    rh[i].msg_hdr.msg_name = &from[i];
                    rh[i].msg_hdr.msg_namelen = sizeof from[i];
                    rh[i].msg_hdr.msg_iov = &rv[i];
                    rh[i].msg_hdr.msg_iovlen = 1;
                }
                const int n = ::recvmmsg(fd, rh, 64, 0, nullptr);
                if (n <= 0) continue;
                int out = 0;
                for (int i = 0; i < n; ++i) {
                    const int who = roomOf[ntohs(from[i].sin_port)];
                    if (who < 0) continue;
                    const int first = who / kRoomSize * kRoomSize;
                    for (int m = first; m < first + kRoomSize && m < static_cast<int>(members.size()); ++m) {
                        if (m == who) continue;
                        sv[out] = {in[i], rh[i].msg_len};
                        sh[out] = mmsghdr{};
                        sh[out].msg_hdr.msg_name = &members[static_cast<std::size_t>(m)];
                        sh[out].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                        sh[out].msg_hdr.msg_iov = &sv[out];
                        sh[out].msg_hdr.msg_iovlen = 1;
                        ++out;
                    }
                }
                for (int sent = 0; sent < out;) {
                    const int k = ::sendmmsg(fd, sh + sent, static_cast<unsigned>(out - sent), 0);
                    sent += k > 0 ? k : 1;
                }
            }
        });
    }
    ~MinimalRelay() {
        stop = true;
        if (thread.joinable()) thread.join();
        ::close(fd);
    }
};

struct Result {
    double relayedPerSecond = 0, p50 = 0, p99 = 0, loss = 0;
};

// Every client sends `rate` messages a second to the others of its room for `seconds`; the payload
// carries the send time, so each arrival gives one latency.
Result Drive(std::vector<std::unique_ptr<Client>>& clients, std::uint16_t port, double rate, double seconds,
             bool rawPayload) {
    std::atomic<long> sent{0};
    std::vector<std::vector<double>> latencies(kGenerators);
    std::vector<long> received(kGenerators, 0);
    std::vector<std::thread> threads;
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::duration<double>(seconds);
    for (int g = 0; g < kGenerators; ++g) {
        threads.emplace_back([&, g] {
            const int epoll = ::epoll_create1(0);
            std::vector<Client*> mine;
            for (std::size_t i = static_cast<std::size_t>(g); i < clients.size(); i += kGenerators) {
                mine.push_back(clients[i].get());
                epoll_event e{};
                e.events = EPOLLIN;
                e.data.ptr = clients[i].get();
                ::epoll_ctl(epoll, EPOLL_CTL_ADD, clients[i]->socket.Fd(), &e);
            }
            latencies[static_cast<std::size_t>(g)].reserve(4'000'000);
            long due = 0, done = 0;
            std::uint8_t buffer[600];
            epoll_event events[64];
            while (Clock::now() < end) {
                const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
                due = static_cast<long>(elapsed * rate * static_cast<double>(mine.size()));
                for (; done < due; ++done) {
                    Client* c = mine[static_cast<std::size_t>(done) % mine.size()];
                    std::uint8_t stamp[8];
                    protocol::WriteI64(stamp, NowNs());
                    if (rawPayload) {
                        c->socket.SendTo(port, stamp, sizeof stamp);
                    } else {
                        const protocol::UnreliableRequest m{c->header, protocol::kTargetOtherByte, stamp};
                        std::uint8_t out[64];
                        const int n = protocol::Encode(m, out);
                        c->socket.SendTo(port, out, static_cast<std::size_t>(n));
                    }
                }
                const int ready = ::epoll_wait(epoll, events, 64, 1);
                for (int e = 0; e < ready; ++e) {
                    auto* c = static_cast<Client*>(events[e].data.ptr);
                    for (;;) {
                        const ssize_t n = ::recv(c->socket.Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
                        if (n <= 0) break;
                        const std::uint8_t* stamp = rawPayload ? buffer : buffer + 3;
                        if (n < (rawPayload ? 8 : 11)) continue;
                        latencies[static_cast<std::size_t>(g)].push_back(
                            static_cast<double>(NowNs() - protocol::ReadI64(stamp)) / 1000.0);
                        ++received[static_cast<std::size_t>(g)];
                    }
                }
            }
            sent += done;
            ::close(epoll);
        });
    }
    for (auto& t : threads) t.join();
    // Late arrivals are loss: overload must show as drops, not as seconds of queue.
    std::vector<double> all;
    long got = 0;
    for (int g = 0; g < kGenerators; ++g) {
        all.insert(all.end(), latencies[static_cast<std::size_t>(g)].begin(),
                   latencies[static_cast<std::size_t>(g)].end());
        got += received[static_cast<std::size_t>(g)];
    }
    for (auto& c : clients) c->socket.Drain();
    std::sort(all.begin(), all.end());
    Result r;
    r.relayedPerSecond = static_cast<double>(got) / seconds;
    if (!all.empty()) {
        r.p50 = all[all.size() / 2];
        r.p99 = all[all.size() * 99 / 100];
    }
    const double expected = static_cast<double>(sent.load()) * (kRoomSize - 1);
    r.loss = expected > 0 ? std::max(0.0, 1.0 - static_cast<double>(got) / expected) : 0;
    return r;
}

std::vector<double> Rates() {
    std::vector<double> rates;
    const char* v = std::getenv("DORVEK_LOAD_RATES");
    std::stringstream in(v != nullptr ? v : "15,60,120,240,480");
    std::string item;
    while (std::getline(in, item, ',')) rates.push_back(std::atof(item.c_str()));
    return rates;
}

void Print(const char* what, double rate, int clients, const Result& r) {
    std::printf(
        "  %-16s %6.0f Hz  offered %9.0f/s  relayed %9.0f/s  p50 %8.0f us  p99 %8.0f us  loss %5.1f %%\n",
        what, rate, rate * clients * (kRoomSize - 1), r.relayedPerSecond, r.p50, r.p99, r.loss * 100);
}

}  // namespace

int main() {
    const int rooms = static_cast<int>(Env("DORVEK_LOAD_ROOMS", 16));
    const double seconds = Env("DORVEK_LOAD_SECONDS", 3);
    const int count = rooms * kRoomSize;
    std::printf("realtime end-to-end load: %d clients in %d full rooms, %.0f s per run\n", count, rooms,
                seconds);
    double best[2] = {0, 0};
    const int threadCounts[2] = {1, 4};
    for (int t = 0; t < 2; ++t) {
        Daemon daemon(rooms, threadCounts[t]);
        if (daemon.port == 0) {
            std::fprintf(stderr, "the daemon did not start\n");
            return 1;
        }
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < count; ++i) {
            auto c = std::make_unique<Client>();
            protocol::LoginRequest login;
            login.device.fill(0);
            protocol::WriteU32(login.device.data(), static_cast<std::uint32_t>(i + 1));
            protocol::LoginReply session;
            protocol::JoinReply joined;
            for (int attempt = 0; attempt < 5; ++attempt) {
                c->socket.SendTo(daemon.port,
                                 Encoded(protocol::Seal(login, protocol::kDevelopmentChecksumKey)));
                auto reply = c->socket.Receive(500);
                if (reply && protocol::Decode(*reply, session)) break;
            }
            for (int attempt = 0; attempt < 5; ++attempt) {
                c->socket.SendTo(daemon.port,
                                 Encoded(protocol::JoinRequest{session.token, session.id,
                                                               static_cast<std::int16_t>(i / kRoomSize)}));
                auto reply = c->socket.Receive(500);
                if (reply && protocol::Decode(*reply, joined)) break;
            }
            c->header = {session.token, session.id, joined.room, joined.index};
            clients.push_back(std::move(c));
        }
        char label[32];
        std::snprintf(label, sizeof label, "daemon %d thr", threadCounts[t]);
        for (double rate : Rates()) {
            const Result r = Drive(clients, daemon.port, rate, seconds, false);
            best[t] = std::max(best[t], r.loss < 0.01 ? r.relayedPerSecond : 0.0);
            Print(label, rate, count, r);
        }
    }
    {
        MinimalRelay ceiling;
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<Client>());
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(clients.back()->socket.Port());
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ceiling.members.push_back(a);
        }
        ceiling.Start();
        for (double rate : Rates())
            Print("minimal relay", rate, count, Drive(clients, ceiling.port, rate, seconds, true));
    }
    std::printf(
        "  capacity without loss: 1 thread %.0f/s, 4 threads %.0f/s, ratio %.2f (target at least 3)\n",
        best[0], best[1], best[0] > 0 ? best[1] / best[0] : 0.0);
    return 0;
}
