#include "server/realtime/Server.h"

#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "server/realtime/SocketAddress.h"

namespace dorvek::realtime {

namespace {

constexpr int kOutboxSize = ReceiveBatch::kSize * Core::kMaxOutputsPerDatagram;

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t UnixSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool IsRelay(std::uint8_t type) {
    using protocol::MessageType;
    const auto t = static_cast<MessageType>(type);
    return t == MessageType::Unreliable || t == MessageType::Reliable || t == MessageType::Relied;
}

// Datagrams the kernel dropped because the socket's receive buffer was full.
std::uint64_t KernelDrops(int fd) {
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t len = sizeof info;
    if (::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &len) != 0 || len < sizeof info) return 0;
    return info[SK_MEMINFO_DROPS];
}

// The port to share: the asked one if no socket holds it, else a free one when port 0 was asked.
// Binding a plain socket first matters: a socket with SO_REUSEPORT would join any group of this user
// already on that port (another daemon, or another test's server) instead of failing.
bool ClaimPort(Address& address, std::string& error) {
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = ToSockaddr(address);
    const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    if (!bound) {
        error = "bind " + address.ToString() + ": " + std::strerror(errno);
        if (probe >= 0) ::close(probe);
        return false;
    }
    socklen_t len = sizeof sa;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len);
    address.port = FromSockaddr(sa).port;
    ::close(probe);
    return true;
}

// The kernel's choice of socket for each datagram: everything a seated client sends with its room in
// the client header (its relays, and its Ping, Leave and Logout) goes to socket room % threads, so its
// requests are handled in order with its relays (a Leave never overtakes the relays sent before it);
// anything else (no client header, room -1, or too short to hold a room) gets an index past the last
// socket, which leaves the choice to the kernel's hash of the source address.
bool SteerByRoom(int fd, int threads, std::string& error) {
    using protocol::MessageType;
    constexpr std::uint32_t kElsewhere = 0xFFFFFFFFu;
    constexpr std::uint32_t kRoom = protocol::kClientHeaderRoomOffset;
    constexpr auto kPing = static_cast<std::uint32_t>(MessageType::Ping);
    constexpr auto kLogout = static_cast<std::uint32_t>(MessageType::Logout);
    constexpr auto kLeave = static_cast<std::uint32_t>(MessageType::Leave);
    constexpr auto kFirstRelay = static_cast<std::uint32_t>(MessageType::Unreliable);
    constexpr auto kLastRelay = static_cast<std::uint32_t>(MessageType::Relied);
    // Jump offsets count the instructions skipped: to the room read (8) and to `elsewhere` (16).
    sock_filter code[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_LEN, 0),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kRoom + 2, 0, 14),
        /* 2 */ BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 0),
        /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kPing, 4, 0),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kLogout, 3, 0),
        /* 5 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kLeave, 2, 0),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kFirstRelay, 0, 9),
        /* 7 */ BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, kLastRelay, 8, 0),
        /* 8 */ BPF_STMT(BPF_LD | BPF_B | BPF_ABS, kRoom + 1),
        // A negative room (no room) is no thread's.
        /* 9 */ BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x80, 6, 0),
        /* 10 */ BPF_STMT(BPF_ALU | BPF_LSH | BPF_K, 8),
        /* 11 */ BPF_STMT(BPF_MISC | BPF_TAX, 0),
        /* 12 */ BPF_STMT(BPF_LD | BPF_B | BPF_ABS, kRoom),
        /* 13 */ BPF_STMT(BPF_ALU | BPF_OR | BPF_X, 0),
        /* 14 */ BPF_STMT(BPF_ALU | BPF_MOD | BPF_K, static_cast<std::uint32_t>(threads)),
        /* 15 */ BPF_STMT(BPF_RET | BPF_A, 0),
        /* 16 */ BPF_STMT(BPF_RET | BPF_K, kElsewhere),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    if (::setsockopt(fd, SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &program, sizeof program) == 0) return true;
    error = std::strerror(errno);
    return false;
}

}  // namespace

void Server::LogLine(const std::string& line) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(stderr, "%s [realtime] %s\n", stamp, line.c_str());
    std::fflush(stderr);
}

Server::Lane::Lane(const Config& config)
    : outbox(kOutboxSize),
      outboxStamps(kOutboxSize, 0),
      fresh(static_cast<std::int64_t>(config.overloadRelayDelaySeconds * 1e9),
            static_cast<std::int64_t>(config.overloadIntervalSeconds * 1e9)) {}

Server::Server(const Config& config)
    : config_(config),
      core_(config),
      maxDelayNs_(static_cast<std::int64_t>(config.maxRelayDelaySeconds * 1e9)) {
    core_.log = [](const std::string& line) { LogLine(line); };
}

Server::~Server() {
    Close();
}

bool Server::Open(std::string& error) {
    Close();
    const int threads = config_.ResolvedThreads();
    Address address = config_.listen;
    // Between the probe and the group's bind another program may take the port: try again then.
    for (int attempt = 0; attempt < 10 && lanes_.empty(); ++attempt) {
        if (!ClaimPort(address, error)) return false;
        bool ok = true;
        for (int t = 0; t < threads && ok; ++t) {
            auto lane = std::make_unique<Lane>(config_);
            lane->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            lane->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            if (lane->fd < 0 || lane->wake < 0) {
                error = std::string("socket: ") + std::strerror(errno);
                ok = false;
            }
            const int one = 1;
            if (ok && threads > 1) ::setsockopt(lane->fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
            // Buffers absorb a burst of a whole room's relays between two batches; overload beyond them
            // is dropped by the kernel (counted) or, once older than max_relay_delay, by the server.
            // The forcing form passes the system's cap when the daemon may; otherwise the cap applies.
            const int size = config_.socketBufferBytes;
            if (ok && ::setsockopt(lane->fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
                ::setsockopt(lane->fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
            if (ok && ::setsockopt(lane->fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
                ::setsockopt(lane->fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            if (ok) ReceiveBatch::EnableTimestamps(lane->fd);
            const sockaddr_in sa = ToSockaddr(address);
            if (ok && ::bind(lane->fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
                error = "bind " + address.ToString() + ": " + std::strerror(errno);
                ok = false;
            }
            if (!ok) {
                if (lane->fd >= 0) ::close(lane->fd);
                if (lane->wake >= 0) ::close(lane->wake);
            } else {
                lanes_.push_back(std::move(lane));
            }
        }
        if (!ok) {
            Close();
            if (config_.listen.port != 0) return false;
            address.port = 0;
        }
    }
    if (lanes_.empty()) return false;
    pollSockets_.clear();
    for (const auto& lane : lanes_) pollSockets_.push_back({lane->fd, POLLIN, 0});
    // Socket t is the t-th of the group to bind, so the filter's index names lane t.
    steered_ = false;
    if (threads > 1 && config_.steerByRoom) {
        std::string why;
        steered_ = SteerByRoom(lanes_.front()->fd, threads, why);
        if (!steered_)
            LogLine("relays are handed between threads: no room filter on the sockets (" + why + ")");
    }
    lastSweep_ = MonotonicSeconds();
    return true;
}

void Server::Close() {
    for (auto& lane : lanes_) {
        closedStale_ += lane->queue.Stale();
        closedDropped_ += lane->queue.Dropped();
        closedKernelDrops_ += KernelDrops(lane->fd);
        ::close(lane->fd);
        ::close(lane->wake);
    }
    lanes_.clear();
    pollSockets_.clear();
}

Address Server::LocalAddress() const {
    if (lanes_.empty()) return {};
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(lanes_.front()->fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return FromSockaddr(sa);
}

std::uint32_t Server::Route(int t) {
    Lane& lane = *lanes_[static_cast<std::size_t>(t)];
    Outbox& out = lane.outbox;
    const int threads = Threads();
    std::uint32_t touched = 0;
    std::optional<SendQueue::Batch> batch;
    int owner = -1;
    // A datagram's answers go to its sender's thread, its relays to the room's; consecutive entries
    // mostly share a queue, so a lock is taken about twice per datagram.
    for (int i = 0; i < out.Count(); ++i) {
        const Outgoing& o = out[i];
        const int to = o.lane == 0 ? t : (o.lane - 1) % threads;
        if (to != owner) {
            batch.reset();
            batch.emplace(lanes_[static_cast<std::size_t>(to)]->queue);
            touched |= 1u << to;
            owner = to;
        }
        batch->Add(o, lane.outboxStamps[static_cast<std::size_t>(i)]);
    }
    out.Clear();
    return touched;
}

int Server::ReceiveAndHandle(int t) {
    Lane& lane = *lanes_[static_cast<std::size_t>(t)];
    const int n = lane.batch.Receive(lane.fd);
    if (n == 0) return 0;
    lane.received.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    const std::int64_t now = RealtimeNs();
    std::uint32_t touched = 0;
    {
        std::lock_guard lock(coreMutex_);
        core_.SetClock(MonotonicSeconds(), UnixSeconds());
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* data = lane.batch.Data(i);
            const int size = lane.batch.Size(i);
            const std::int64_t received = lane.batch.ReceivedNs(i);
            // A relay that waited too long in the kernel's buffer is not worth relaying any more: the
            // sender's next state is behind it. Skipping it here is the cheap drop under overload.
            if (size >= 1 && IsRelay(data[0])) {
                if (IsStale(received, now, maxDelayNs_)) {
                    staleReceived_.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                if (!lane.fresh.Admit(received, now)) {
                    shed_.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
            }
            if (lane.outbox.Free() < Core::kMaxOutputsPerDatagram) touched |= Route(t);
            const int before = lane.outbox.Count();
            core_.Handle(data, size, lane.batch.From(i), lane.outbox);
            for (int k = before; k < lane.outbox.Count(); ++k)
                lane.outboxStamps[static_cast<std::size_t>(k)] = received;
        }
        touched |= Route(t);
    }
    touched &= ~(1u << t);
    if (running_) {
        for (int other = 0; touched != 0; ++other, touched >>= 1) {
            Lane& to = *lanes_[static_cast<std::size_t>(other)];
            // Pairs with the sleeper's store of `asleep` before it looks at its queue (under the
            // queue's lock): either it sees what was just queued, or this sees it asleep.
            if ((touched & 1u) == 0 || !to.asleep.load()) continue;
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t w = ::write(to.wake, &one, sizeof one);
        }
    }
    return n;
}

int Server::SendQueued(int t) {
    Lane& lane = *lanes_[static_cast<std::size_t>(t)];
    return lane.queue.Send(lane.fd, RealtimeNs(), maxDelayNs_, kSendBurst);
}

void Server::Work(int t) {
    Lane& lane = *lanes_[static_cast<std::size_t>(t)];
    double lastWork = MonotonicSeconds();
    while (!stopping_.load(std::memory_order_relaxed)) {
        const int received = ReceiveAndHandle(t);
        const int sent = SendQueued(t);
        if (received != 0 || sent != 0) {
            lastWork = MonotonicSeconds();
            continue;
        }
        if (MonotonicSeconds() - lastWork < kSpinSeconds) continue;
        lane.asleep.store(true);
        if (lane.queue.Empty()) {
            pollfd p[2] = {{lane.fd, POLLIN, 0}, {lane.wake, POLLIN, 0}};
            ::poll(p, 2, 200);
            if ((p[1].revents & POLLIN) != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = ::read(lane.wake, &count, sizeof count);
            }
        }
        lane.asleep.store(false);
        lastWork = MonotonicSeconds();
    }
}

void Server::Sweep(double now) {
    std::lock_guard lock(coreMutex_);
    lastSweep_ = now;
    core_.SetClock(now, UnixSeconds());
    core_.Sweep();
}

int Server::RunOnce(int timeoutMs) {
    if (lanes_.empty()) return 0;
    if (timeoutMs > 0) ::poll(pollSockets_.data(), pollSockets_.size(), timeoutMs);
    int handled = 0;
    // One pass takes at most a bounded batch, so under any load the loop comes back to its
    // housekeeping (time-outs, counters, signals) within milliseconds.
    const double passStart = MonotonicSeconds();
    for (int batches = 0; batches < kMaxBatchesPerPass; ++batches) {
        int got = 0;
        for (int t = 0; t < Threads(); ++t) got += ReceiveAndHandle(t);
        for (int t = 0; t < Threads(); ++t)
            while (SendQueued(t) > 0) {
            }
        handled += got;
        if (got == 0 || MonotonicSeconds() - passStart > kMaxPassSeconds) break;
    }
    const double now = MonotonicSeconds();
    if (now - lastSweep_ >= 1.0) Sweep(now);
    return handled;
}

void Server::Run(const std::atomic<bool>& stop, std::atomic<bool>* dumpCounters) {
    if (lanes_.empty()) return;
    stopping_ = false;
    lastHousekeeping_ = MonotonicSeconds();
    running_ = true;
    for (int t = 0; t < Threads(); ++t)
        lanes_[static_cast<std::size_t>(t)]->thread = std::thread([this, t] { Work(t); });
    // The threads never hold the lock for more than a batch, so this comes round every 10 ms.
    while (!stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lastHousekeeping_ = MonotonicSeconds();
        if (dumpCounters != nullptr && dumpCounters->exchange(false)) LogLine("counters " + CountersText());
        const double now = MonotonicSeconds();
        if (now - lastSweep_ >= 1.0) Sweep(now);
    }
    stopping_ = true;
    for (auto& lane : lanes_) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(lane->wake, &one, sizeof one);
    }
    for (auto& lane : lanes_) lane->thread.join();
    running_ = false;
    // What is still queued would go out late: stopping means now.
    for (auto& lane : lanes_) lane->queue.Discard();
}

bool Server::Healthy(std::string& why) const {
    if (!running_) {
        why = "not serving";
        return false;
    }
    const double late = MonotonicSeconds() - lastHousekeeping_.load();
    if (late > 2.0) {
        why = "housekeeping has not run for " + std::to_string(static_cast<int>(late)) + " s";
        return false;
    }
    return true;
}

std::vector<admin::Sample> Server::Metrics() {
    Counters c;
    int sessions = 0, occupied = 0, seated = 0, rooms = 0, privateOpen = 0;
    {
        std::lock_guard lock(coreMutex_);
        c = core_.GetCounters();
        sessions = core_.ActiveSessions();
        rooms = core_.PublicRoomCount();
        privateOpen = core_.PrivateRoomsOf().OpenRooms();
        for (int r = 0; r < core_.RoomCount(); ++r) {
            seated += core_.RoomPlayers(r);
            occupied += core_.RoomPlayers(r) > 0 ? 1 : 0;
        }
    }
    std::uint64_t stale = closedStale_ + staleReceived_.load(), dropped = closedDropped_,
                  kernel = closedKernelDrops_;
    double depth = 0, receiveBytes = 0;
    for (const auto& lane : lanes_) {
        stale += lane->queue.Stale();
        dropped += lane->queue.Dropped();
        kernel += KernelDrops(lane->fd);
        depth += static_cast<double>(lane->queue.Depth());
        std::uint32_t info[SK_MEMINFO_VARS] = {};
        socklen_t len = sizeof info;
        if (::getsockopt(lane->fd, SOL_SOCKET, SO_MEMINFO, info, &len) == 0)
            receiveBytes += info[SK_MEMINFO_RMEM_ALLOC];
    }
    const auto gauge = [](const char* name, const char* help, double v) {
        return admin::Sample{std::string("dorvek_realtime_") + name, "gauge", help, v, ""};
    };
    const auto counter = [](const char* name, const char* help, std::uint64_t v) {
        return admin::Sample{std::string("dorvek_realtime_") + name + "_total", "counter", help,
                             static_cast<double>(v), ""};
    };
    return {
        gauge("sessions", "Live sessions.", sessions),
        gauge("rooms", "Public rooms the server keeps.", rooms),
        gauge("private_rooms_open", "Private rooms open (made and not yet closed).", privateOpen),
        gauge("rooms_occupied", "Rooms with at least one player.", occupied),
        gauge("players_seated", "Sessions seated in a room.", seated),
        gauge("threads", "Threads that receive, check and relay.", Threads()),
        gauge("send_queue_depth", "Datagrams queued to send, all threads.", depth),
        gauge("receive_queue_bytes", "Bytes waiting in the sockets' receive buffers.", receiveBytes),
        counter("received", "Datagrams handled.", c.received),
        counter("relayed", "Datagrams relayed to players.", c.relayed),
        counter("replies", "Answers to requests.", c.replies),
        counter("logins", "New sessions.", c.logins),
        counter("relogins", "Logins that got an existing session back.", c.relogins),
        counter("logouts", "Sessions ended by Logout.", c.logouts),
        counter("timeouts", "Sessions ended by silence.", c.timeouts),
        counter("joins", "Seats taken.", c.joins),
        counter("leaves", "Seats left.", c.leaves),
        counter("moves", "Sessions moved to a proven new address.", c.moves),
        counter("reclaimed", "Idle seats taken back for a player when the server was full.", c.reclaimed),
        counter("reserves", "Private rooms made.", c.reserves),
        counter("code_joins", "Seats taken with a private room's code.", c.codeJoins),
        counter("code_misses", "Codes that named no open private room.", c.codeMisses),
        counter("code_limited", "Code attempts and private rooms over their budgets.", c.codeLimited),
        counter("private_closed", "Private rooms closed when their last invited player left.",
                c.privateClosed),
        counter("malformed", "Datagrams dropped as malformed.", c.malformed),
        counter("expired", "Datagrams with an unknown or stale token.", c.expired),
        counter("rejected", "Relays claiming another room or seat.", c.rejected),
        counter("bad_logins", "Logins with a bad checksum.", c.badLogins),
        counter("unproven", "A session's token from an address that has not proved it receives.", c.unproven),
        counter("rate_limited", "Unauthenticated answers withheld by the budgets.", c.rateLimited),
        counter("relay_limited", "Relays over a session's budget, dropped.", c.relayLimited),
        counter("session_limited", "Logins over the new-session budgets, dropped.", c.sessionLimited),
        counter("outbox_full", "Answers or relays dropped for a full outbox.", c.outboxFull),
        counter("stale", "Relays dropped as older than max_relay_delay.", stale),
        counter("shed", "Relays dropped early while a thread was past capacity.", shed_.load()),
        counter("send_dropped", "Datagrams dropped on sending (full queue, refused, or at shutdown).",
                dropped),
        counter("receive_dropped", "Datagrams the kernel dropped, receive buffers full.", kernel),
    };
}

std::vector<std::uint64_t> Server::ReceivedPerThread() const {
    std::vector<std::uint64_t> counts;
    for (const auto& lane : lanes_) counts.push_back(lane->received.load(std::memory_order_relaxed));
    return counts;
}

std::string Server::CountersText() {
    std::string core;
    int sessions = 0;
    {
        std::lock_guard lock(coreMutex_);
        core = core_.GetCounters().ToString();
        sessions = core_.ActiveSessions();
    }
    std::uint64_t stale = closedStale_ + staleReceived_.load(), dropped = closedDropped_,
                  kernel = closedKernelDrops_;
    for (const auto& lane : lanes_) {
        stale += lane->queue.Stale();
        dropped += lane->queue.Dropped();
        kernel += KernelDrops(lane->fd);
    }
    return "sessions=" + std::to_string(sessions) + " " + core + " stale=" + std::to_string(stale) +
           " shed=" + std::to_string(shed_.load()) + " send_dropped=" + std::to_string(dropped) +
           " receive_dropped=" + std::to_string(kernel) +
           " threads=" + std::to_string(config_.ResolvedThreads());
}

}  // namespace dorvek::realtime
