// End-to-end load on the real dorvek-realtime daemon (the built binary, its own process) from real UDP
// clients on 127.0.0.1, beside the minimal relay ceiling measured the same way: a relay in this process
// that receives and forwards to the sender's room with no checks at all (room by source port), on as
// many SO_REUSEPORT sockets and threads as the daemon runs.
//
// Clients sit in full rooms of 16 spread over many rooms; each sends its state to the other 15. The
// generator runs on several threads, each owning its clients' sockets (epoll, recvmmsg), so it can
// offer far more than one server thread relays. Offered loads are fixed and stepped (relayed
// datagrams a second the clients ask for); per step it reports what arrived per second, latency
// percentiles (send to arrival, from a time stamp in the payload) and loss. Stepping stops one step
// after a target saturates. Targets: 4 threads at least 3 times the single-thread capacity; median
// latency under 1 ms up to 80 % of capacity; overload drops (loss) instead of queueing, the oldest
// first, so past capacity the median stays under 15 ms (fresh states, not 50 ms old copies); and under
// overload the daemon still prints its counters on SIGUSR1 and stops on SIGTERM within 100 ms.
//   DORVEK_LOAD_ROOMS (default 64), DORVEK_LOAD_SECONDS per step (default 2),
//   DORVEK_LOAD_GENERATORS (generator threads, default 8), DORVEK_LOAD_THREADS (default "1,4"),
//   DORVEK_LOAD_STEPS (offered relayed datagrams a second, default 50k to 3.2M).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/common/Messages.h"
#include "tests/support/OneHostLimits.h"
#include "tests/support/RawPlayer.h"
#include "tests/support/RealtimeDaemon.h"

namespace protocol = dorvek::protocol;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRoomSize = 16;
constexpr int kPayloadBytes = 40;  // a typical in-play state; the first 8 bytes carry the send time
constexpr int kReceiveBatch = 64;
constexpr double kWarmSeconds = 0.3;
constexpr double kGraceSeconds = 0.3;

double Env(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::atof(v) : fallback;
}

std::vector<double> EnvList(const char* name, const char* fallback) {
    std::vector<double> values;
    const char* v = std::getenv(name);
    std::stringstream in(v != nullptr ? v : fallback);
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(std::atof(item.c_str()));
    return values;
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Latencies in microsecond buckets up to 200 ms; later arrivals share the last bucket.
struct Histogram {
    static constexpr int kBuckets = 200001;
    std::vector<std::uint32_t> counts = std::vector<std::uint32_t>(kBuckets, 0);
    std::uint64_t total = 0;
    void Add(std::int64_t micros) {
        ++counts[static_cast<std::size_t>(std::clamp<std::int64_t>(micros, 0, kBuckets - 1))];
        ++total;
    }
    void Merge(const Histogram& o) {
        for (int i = 0; i < kBuckets; ++i)
            counts[static_cast<std::size_t>(i)] += o.counts[static_cast<std::size_t>(i)];
        total += o.total;
    }
    double Percentile(double q) const {
        const auto want = static_cast<std::uint64_t>(q * static_cast<double>(total));
        std::uint64_t seen = 0;
        for (int i = 0; i < kBuckets; ++i) {
            seen += counts[static_cast<std::size_t>(i)];
            if (seen > want) return i;
        }
        return kBuckets - 1;
    }
};

// A seated client: its own socket (so its own source address), with a receive buffer large enough
// that the generator's own pauses do not show as the server's loss.
struct Client {
    std::unique_ptr<dorvek::test::RawPlayer> player;  // seated on the daemon
    std::unique_ptr<dorvek::test::RawUdp> bare;       // for the minimal relay, which has no sessions
    int fd = -1;
    std::uint16_t port = 0;
    protocol::ClientHeader header;
};

void WidenReceiveBuffer(int fd) {
    const int size = 1 << 20;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// The ceiling: receive and forward to the other members of the sender's room, nothing checked, on
// `threads` SO_REUSEPORT sockets like the daemon's.
class MinimalRelay {
  public:
    MinimalRelay(int threads, const std::vector<Client>& clients) {
        roomOf_.assign(65536, -1);
        for (std::size_t i = 0; i < clients.size(); ++i) {
            roomOf_[clients[i].port] = static_cast<int>(i);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(clients[i].port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            members_.push_back(a);
        }
        for (int t = 0; t < threads; ++t) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const int one = 1, size = 2 << 20;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size);
            timeval tv{0, 100000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port_);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            socklen_t len = sizeof a;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            port_ = ntohs(a.sin_port);
            fds_.push_back(fd);
        }
        tids_ = std::make_unique<std::atomic<pid_t>[]>(fds_.size());
        for (std::size_t i = 0; i < fds_.size(); ++i)
            threads_.emplace_back([this, i] {
                tids_[i] = ::gettid();
                Serve(fds_[i]);
            });
        for (std::size_t i = 0; i < fds_.size(); ++i)
            while (tids_[i].load() == 0) std::this_thread::yield();
    }
    ~MinimalRelay() {
        stop_ = true;
        for (auto& t : threads_) t.join();
        for (int fd : fds_) ::close(fd);
    }
    std::uint16_t Port() const { return port_; }
    std::vector<pid_t> Tids() const {
        std::vector<pid_t> tids;
        for (std::size_t i = 0; i < fds_.size(); ++i) tids.push_back(tids_[i].load());
        return tids;
    }

  private:
    void Serve(int fd) {
        std::vector<std::uint8_t> in(static_cast<std::size_t>(kReceiveBatch) * protocol::kMaxDatagramSize);
        std::vector<mmsghdr> rh(kReceiveBatch), sh(kReceiveBatch * kRoomSize);
        std::vector<iovec> rv(kReceiveBatch), sv(kReceiveBatch * kRoomSize);
        std::vector<sockaddr_in> from(kReceiveBatch);
        while (!stop_) {
            for (int i = 0; i < kReceiveBatch; ++i) {
                rv[static_cast<std::size_t>(i)] = {in.data() + i * protocol::kMaxDatagramSize,
                                                   static_cast<std::size_t>(protocol::kMaxDatagramSize)};
                rh[static_cast<std::size_t>(i)] = mmsghdr{};
                rh[static_cast<std::size_t>(i)].msg_hdr.msg_name = &from[static_cast<std::size_t>(i)];
                rh[static_cast<std::size_t>(i)].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                rh[static_cast<std::size_t>(i)].msg_hdr.msg_iov = &rv[static_cast<std::size_t>(i)];
                rh[static_cast<std::size_t>(i)].msg_hdr.msg_iovlen = 1;
            }
            const int n = ::recvmmsg(fd, rh.data(), kReceiveBatch, MSG_WAITFORONE, nullptr);
            if (n <= 0) continue;
            std::size_t out = 0;
            for (int i = 0; i < n; ++i) {
                const int who = roomOf_[ntohs(from[static_cast<std::size_t>(i)].sin_port)];
                if (who < 0) continue;
                const int first = who / kRoomSize * kRoomSize;
                for (int m = first; m < first + kRoomSize && m < static_cast<int>(members_.size()); ++m) {
                    if (m == who) continue;
                    sv[out] = {rv[static_cast<std::size_t>(i)].iov_base,
                               rh[static_cast<std::size_t>(i)].msg_len};
                    sh[out] = mmsghdr{};
                    sh[out].msg_hdr.msg_name = &members_[static_cast<std::size_t>(m)];
                    sh[out].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                    sh[out].msg_hdr.msg_iov = &sv[out];
                    sh[out].msg_hdr.msg_iovlen = 1;
                    ++out;
                }
            }
            for (std::size_t sent = 0; sent < out;) {
                const int k = ::sendmmsg(fd, sh.data() + sent, static_cast<unsigned>(out - sent), 0);
                sent += k > 0 ? static_cast<std::size_t>(k) : 1;
            }
        }
    }

    std::vector<int> roomOf_;
    std::vector<sockaddr_in> members_;
    std::vector<int> fds_;
    std::vector<std::thread> threads_;
    std::unique_ptr<std::atomic<pid_t>[]> tids_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
};

struct Result {
    double offered = 0;  // relayed datagrams a second the generator actually asked for
    double relayed = 0;  // arrivals a second of datagrams sent in the window
    double p50 = 0, p99 = 0, loss = 0;
};

// Every client sends its share of `offered` (relayed datagrams a second over all clients) to the
// others of its room; arrivals of datagrams sent in the measured window count, however late (up to
// the grace after sending stops: later is loss, as seconds of queue would be).
Result Drive(std::vector<Client>& clients, std::uint16_t port, double offered, double seconds,
             bool rawPayload, int generators, const std::function<void(double)>& during = nullptr) {
    const double perClient = offered / (static_cast<double>(clients.size()) * (kRoomSize - 1));
    const std::int64_t begin = NowNs();
    const std::int64_t windowStart = begin + static_cast<std::int64_t>(kWarmSeconds * 1e9);
    const std::int64_t windowEnd = windowStart + static_cast<std::int64_t>(seconds * 1e9);
    const std::int64_t receiveEnd = windowEnd + static_cast<std::int64_t>(kGraceSeconds * 1e9);
    std::vector<Histogram> histograms(static_cast<std::size_t>(generators));
    std::vector<std::uint64_t> sent(static_cast<std::size_t>(generators), 0);
    std::vector<std::thread> threads;
    for (int g = 0; g < generators; ++g) {
        threads.emplace_back([&, g] {
            Histogram& histogram = histograms[static_cast<std::size_t>(g)];
            const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
            std::vector<Client*> mine;
            for (std::size_t i = static_cast<std::size_t>(g); i < clients.size();
                 i += static_cast<std::size_t>(generators)) {
                mine.push_back(&clients[i]);
                epoll_event e{};
                e.events = EPOLLIN;
                e.data.ptr = &clients[i];
                ::epoll_ctl(epoll, EPOLL_CTL_ADD, clients[i].fd, &e);
            }
            sockaddr_in server{};
            server.sin_family = AF_INET;
            server.sin_port = htons(port);
            server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            std::vector<std::uint8_t> buffers(static_cast<std::size_t>(kReceiveBatch) *
                                              protocol::kMaxDatagramSize);
            mmsghdr headers[kReceiveBatch];
            iovec vectors[kReceiveBatch];
            epoll_event events[256];
            const double rate = perClient * static_cast<double>(mine.size());
            std::uint64_t done = 0, counted = 0;
            std::uint8_t payload[kPayloadBytes] = {};
            for (std::int64_t now = NowNs(); now < receiveEnd; now = NowNs()) {
                if (now < windowEnd) {
                    const auto due =
                        static_cast<std::uint64_t>(static_cast<double>(now - begin) * 1e-9 * rate);
                    for (; done < due; ++done) {
                        Client& c = *mine[done % mine.size()];
                        const std::int64_t stamp = NowNs();
                        protocol::WriteI64(payload, stamp);
                        std::uint8_t datagram[protocol::kMaxDatagramSize];
                        std::size_t size = sizeof payload;
                        if (rawPayload) {
                            std::memcpy(datagram, payload, size);
                        } else {
                            size = static_cast<std::size_t>(protocol::Encode(
                                protocol::UnreliableRequest{c.header, protocol::kTargetOtherByte, payload},
                                datagram));
                        }
                        ::sendto(c.fd, datagram, size, 0, reinterpret_cast<const sockaddr*>(&server),
                                 sizeof server);
                        if (stamp >= windowStart) ++counted;
                    }
                }
                // Never waiting on the sockets: on loopback, waking a receiver that waits is work done
                // by the sending thread, here the server's, which real clients on other machines never
                // cost it. An idle pass naps on a timer instead, so the generator leaves cores free.
                const int ready = ::epoll_wait(epoll, events, 256, 0);
                if (ready == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
                for (int e = 0; e < ready; ++e) {
                    const Client& c = *static_cast<Client*>(events[e].data.ptr);
                    for (;;) {
                        for (int i = 0; i < kReceiveBatch; ++i) {
                            vectors[i] = {buffers.data() + i * protocol::kMaxDatagramSize,
                                          static_cast<std::size_t>(protocol::kMaxDatagramSize)};
                            headers[i] = mmsghdr{};
                            headers[i].msg_hdr.msg_iov = &vectors[i];
                            headers[i].msg_hdr.msg_iovlen = 1;
                        }
                        const int n = ::recvmmsg(c.fd, headers, kReceiveBatch, MSG_DONTWAIT, nullptr);
                        if (n <= 0) break;
                        const std::int64_t arrived = NowNs();
                        for (int i = 0; i < n; ++i) {
                            const std::uint8_t* d = buffers.data() + i * protocol::kMaxDatagramSize;
                            const std::size_t size = headers[i].msg_len;
                            protocol::UnreliableRelay relay;
                            const std::uint8_t* stamp = d;
                            if (!rawPayload) {
                                if (!protocol::Decode(protocol::Datagram(d, size), relay)) continue;
                                stamp = relay.payload.data();
                            }
                            if ((rawPayload ? size : relay.payload.size()) < 8) continue;
                            const std::int64_t sentAt = protocol::ReadI64(stamp);
                            if (sentAt >= windowStart && sentAt < windowEnd)
                                histogram.Add((arrived - sentAt) / 1000);
                        }
                        if (n < kReceiveBatch) break;
                    }
                }
            }
            sent[static_cast<std::size_t>(g)] = counted;
            ::close(epoll);
        });
    }
    std::thread side;
    if (during) side = std::thread([&] { during(kWarmSeconds + seconds / 2); });
    for (auto& t : threads) t.join();
    if (side.joinable()) side.join();
    Histogram all;
    std::uint64_t asked = 0;
    for (int g = 0; g < generators; ++g) {
        all.Merge(histograms[static_cast<std::size_t>(g)]);
        asked += sent[static_cast<std::size_t>(g)];
    }
    Result r;
    r.offered = static_cast<double>(asked) * (kRoomSize - 1) / seconds;
    r.relayed = static_cast<double>(all.total) / seconds;
    r.p50 = all.Percentile(0.5);
    r.p99 = all.Percentile(0.99);
    const double expected = static_cast<double>(asked) * (kRoomSize - 1);
    r.loss = expected > 0 ? std::max(0.0, 1.0 - static_cast<double>(all.total) / expected) : 0;
    return r;
}

void Print(const std::string& what, double step, const Result& r, double cores) {
    std::printf(
        "  %-16s step %8.0f/s  offered %8.0f/s  relayed %8.0f/s  p50 %6.0f us  p99 %6.0f us  loss %5.1f %%  "
        "cpu %4.1f cores\n",
        what.c_str(), step, r.offered, r.relayed, r.p50, r.p99, r.loss * 100, cores);
    std::fflush(stdout);
}

// CPU seconds (user and system) of a process, or of one thread when `thread` is given.
double CpuSeconds(pid_t pid, pid_t thread = 0) {
    const std::string path =
        thread != 0 ? "/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/stat"
                    : "/proc/" + std::to_string(pid) + "/stat";
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::stringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One server under test: the daemon (its own process) or the minimal relay (threads of this one),
// with its own clients. Capacity is the most that arrived per second in any step; the latency target
// holds for every step whose arrivals stayed within 80 % of it.
struct Target {
    std::string name;
    int threads = 1;
    bool raw = false;
    std::uint16_t port = 0;
    std::vector<Client> clients;
    std::unique_ptr<dorvek::test::RealtimeDaemon> daemon;
    std::unique_ptr<MinimalRelay> relay;
    std::vector<Result> results;
    bool saturated = false;

    double Cpu() const {
        if (daemon) return CpuSeconds(daemon->pid);
        double sum = 0;
        for (pid_t tid : relay->Tids()) sum += CpuSeconds(::getpid(), tid);
        return sum;
    }
    double Capacity() const {
        double best = 0;
        for (const Result& r : results) best = std::max(best, r.relayed);
        return best;
    }
    // Past capacity the rooms should hear fresh states (about overload_relay_delay old), not every
    // copy max_relay_delay old: the worst median of the steps that lost more than a fifth.
    double WorstMedianPastCapacity() const {
        double worst = 0;
        for (const Result& r : results)
            if (r.relayed < 0.8 * r.offered) worst = std::max(worst, r.p50);
        return worst;
    }
    double WorstMedianUpTo80() const {
        double worst = 0;
        for (const Result& r : results)
            if (r.offered <= 0.8 * Capacity()) worst = std::max(worst, r.p50);
        return worst;
    }
};

std::vector<Client> SeatClients(std::uint16_t port, int count) {
    std::vector<Client> clients(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        protocol::LoginRequest login;
        login.device.fill(0);
        protocol::WriteU32(login.device.data(), static_cast<std::uint32_t>(i + 1));
        Client& c = clients[static_cast<std::size_t>(i)];
        c.player = std::make_unique<dorvek::test::RawPlayer>(
            port, protocol::Seal(login, protocol::kDevelopmentChecksumKey),
            static_cast<std::int16_t>(i / kRoomSize));
        c.fd = c.player->socket.Fd();
        c.port = c.player->socket.Port();
        c.header = c.player->header;
        WidenReceiveBuffer(c.fd);
    }
    return clients;
}

std::vector<Client> BareClients(int count) {
    std::vector<Client> clients(static_cast<std::size_t>(count));
    for (Client& c : clients) {
        c.bare = std::make_unique<dorvek::test::RawUdp>();
        c.fd = c.bare->Fd();
        c.port = c.bare->Port();
        WidenReceiveBuffer(c.fd);
    }
    return clients;
}

// Milliseconds until `done` holds, polled every half millisecond (at most 5 s).
template <typename Done>
double MillisecondsUntil(const Done& done) {
    const auto start = Clock::now();
    while (!done() && Clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool StartDaemon(Target& t, int rooms, int count) {
    const std::string r = std::to_string(rooms), n = std::to_string(t.threads),
                      sessions = std::to_string(count + 64);
    std::vector<std::string> args = {"--listen",          "127.0.0.1:0", "--rooms",   r,
                                     "--max-sessions",    sessions,      "--threads", n,
                                     "--session-timeout", "3600"};
    const std::vector<std::string> lifted = dorvek::test::LiftedOneHostLimitFlags();
    args.insert(args.end(), lifted.begin(), lifted.end());
    t.daemon = std::make_unique<dorvek::test::RealtimeDaemon>(std::move(args));
    t.port = t.daemon->Port();
    if (t.port == 0) {
        std::fprintf(stderr, "the daemon did not start:\n%s\n", t.daemon->Log().c_str());
        return false;
    }
    t.clients = SeatClients(t.port, count);
    for (const Client& c : t.clients)
        if (c.header.room < 0) {
            std::fprintf(stderr, "a client of the %s got no seat\n", t.name.c_str());
            return false;
        }
    return true;
}

}  // namespace

int main() {
    const int rooms = static_cast<int>(Env("DORVEK_LOAD_ROOMS", 64));
    const double seconds = Env("DORVEK_LOAD_SECONDS", 2);
    const int generators = static_cast<int>(Env("DORVEK_LOAD_GENERATORS", 8));
    const std::vector<double> threadCounts = EnvList("DORVEK_LOAD_THREADS", "1,4");
    const std::vector<double> steps =
        EnvList("DORVEK_LOAD_STEPS",
                "50000,100000,200000,300000,400000,600000,800000,1000000,1200000,1600000,2000000,3200000");
    const int count = rooms * kRoomSize;
    std::printf(
        "realtime end-to-end load: %d clients in %d full rooms, %d generator threads, %.0f s per step\n",
        count, rooms, generators, seconds);
    // All targets live at once and take each step in turn, so they meet the same machine.
    std::vector<Target> targets;
    for (double t : threadCounts) {
        Target& d = targets.emplace_back();
        d.threads = static_cast<int>(t);
        d.name = "daemon " + std::to_string(d.threads) + " thr";
        if (!StartDaemon(d, rooms, count)) return 1;
    }
    for (double t : threadCounts) {
        Target& m = targets.emplace_back();
        m.threads = static_cast<int>(t);
        m.name = "minimal " + std::to_string(m.threads) + " thr";
        m.raw = true;
        m.clients = BareClients(count);
        m.relay = std::make_unique<MinimalRelay>(m.threads, m.clients);
        m.port = m.relay->Port();
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        bool any = false;
        for (Target& t : targets) {
            if (t.saturated) continue;
            any = true;
            const double cpu = t.Cpu();
            const Result r = Drive(t.clients, t.port, steps[i], seconds, t.raw, generators);
            Print(t.name, steps[i], r, (t.Cpu() - cpu) / (seconds + kWarmSeconds + kGraceSeconds));
            t.results.push_back(r);
            // One step past saturation shows the overload (drops, not queueing), then the target rests.
            t.saturated = r.relayed < 0.8 * steps[i] && t.results.size() >= 2 &&
                          t.results[t.results.size() - 2].relayed < 0.8 * steps[i - 1];
        }
        if (!any) break;
    }
    // Overloaded once more: SIGUSR1 must print the counters, then SIGTERM must end the daemon.
    double countersMs = 0, stopMs = 0;
    for (Target& t : targets) {
        if (!t.daemon) continue;
        dorvek::test::RealtimeDaemon& daemon = *t.daemon;
        auto housekeeping = [&](double at) {
            std::this_thread::sleep_for(std::chrono::duration<double>(at));
            const auto before = daemon.Log().size();
            ::kill(daemon.pid, SIGUSR1);
            countersMs = std::max(countersMs, MillisecondsUntil([&] {
                                      return daemon.Log().find("counters", before) != std::string::npos;
                                  }));
            ::kill(daemon.pid, SIGTERM);
            int status = 0;
            stopMs = std::max(stopMs, MillisecondsUntil([&] {
                                  return ::waitpid(daemon.pid, &status, WNOHANG) == daemon.pid;
                              }));
            daemon.reaped = true;
        };
        Drive(t.clients, t.port, 2 * t.Capacity(), 1.0, false, generators, housekeeping);
        const std::string log = daemon.Log();
        const auto last = log.rfind("stopping ");
        if (last != std::string::npos) std::printf("  %s at exit: %s", t.name.c_str(), log.c_str() + last);
    }
    const std::size_t half = targets.size() / 2;
    for (std::size_t i = 0; i < half; ++i)
        std::printf(
            "  capacity %d thr: daemon %.0f/s, minimal relay %.0f/s; median up to 80 %% of it at most %.0f "
            "us "
            "(target under 1000 us)\n",
            targets[i].threads, targets[i].Capacity(), targets[half + i].Capacity(),
            targets[i].WorstMedianUpTo80());
    for (std::size_t i = 0; i < half; ++i)
        std::printf(
            "  past capacity %d thr: median age at most %.0f us (target under 15000 us; max_relay_delay "
            "is 50000)\n",
            targets[i].threads, targets[i].WorstMedianPastCapacity());
    if (half >= 2 && targets.front().Capacity() > 0 && targets[half].Capacity() > 0)
        std::printf("  capacity ratio %d thr / %d thr: daemon %.2f, minimal relay %.2f (target at least 3)\n",
                    targets[half - 1].threads, targets.front().threads,
                    targets[half - 1].Capacity() / targets.front().Capacity(),
                    targets[2 * half - 1].Capacity() / targets[half].Capacity());
    std::printf(
        "  housekeeping under overload: counters after %.1f ms, SIGTERM exit after %.1f ms (target at most "
        "100 ms)\n",
        countersMs, stopMs);
    return 0;
}
