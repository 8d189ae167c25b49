#include "server/realtime/Server.h"

#include "server/realtime/SendLanes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace dorvek::realtime {

namespace {

constexpr int kOutboxSize = Server::kBatch * Core::kMaxOutputsPerDatagram;

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t UnixSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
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

Server::Server(const Config& config) : config_(config), core_(config), outbox_(kOutboxSize) {
    core_.log = [](const std::string& line) { LogLine(line); };
}

Server::~Server() {
    Close();
}

bool Server::Open(std::string& error) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // Large kernel buffers absorb a burst of a whole room's relays (or a flood) between two loop
    // passes. The forcing form passes the system's cap when the daemon may; otherwise the cap applies.
    const int size = config_.socketBufferBytes;
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (::setsockopt(fd_, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(config_.listen.port);
    sa.sin_addr.s_addr = htonl(config_.listen.ip);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        error = "bind " + config_.listen.ToString() + ": " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }

    receiveBuffers_.assign(static_cast<std::size_t>(kBatch) * protocol::kMaxDatagramSize, 0);
    receiveHeaders_ = std::make_unique<mmsghdr[]>(kBatch);
    receiveVectors_ = std::make_unique<iovec[]>(kBatch);
    receiveAddresses_ = std::make_unique<sockaddr_in[]>(kBatch);
    lastSweep_ = MonotonicSeconds();
    if (config_.sendThreads > 1) lanes_ = std::make_unique<SendLanes>(fd_, config_.sendThreads);
    return true;
}

void Server::Close() {
    // Its threads finish what they hold first.
    if (lanes_) laneDrops_ += lanes_->Dropped();
    lanes_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Address Server::LocalAddress() const {
    if (fd_ < 0) return {};
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

void Server::Flush() {
    if (lanes_)
        lanes_->Post(outbox_);
    else
        SendAll(fd_, &outbox_[0], outbox_.Count());
    outbox_.Clear();
}

int Server::RunOnce(int timeoutMs) {
    if (fd_ < 0) return 0;
    if (timeoutMs > 0) {
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, timeoutMs);
    }
    int handled = 0;
    // One pass takes at most a bounded batch, so under any load the loop comes back to its
    // housekeeping (time-outs, counters, signals) within milliseconds; what is left waits in the
    // kernel's buffer, and beyond that buffer the kernel drops (counted there), never seconds of queue.
    const double passStart = MonotonicSeconds();
    for (int batches = 0; batches < kMaxBatchesPerPass; ++batches) {
        for (int i = 0; i < kBatch; ++i) {
            receiveVectors_[static_cast<std::size_t>(i)] = {
                receiveBuffers_.data() + static_cast<std::size_t>(i) * protocol::kMaxDatagramSize,
                static_cast<std::size_t>(protocol::kMaxDatagramSize)};
            mmsghdr& h = receiveHeaders_[static_cast<std::size_t>(i)];
            h = mmsghdr{};
            h.msg_hdr.msg_name = &receiveAddresses_[static_cast<std::size_t>(i)];
            h.msg_hdr.msg_namelen = sizeof(sockaddr_in);
            h.msg_hdr.msg_iov = &receiveVectors_[static_cast<std::size_t>(i)];
            h.msg_hdr.msg_iovlen = 1;
        }
        const int n = ::recvmmsg(fd_, receiveHeaders_.get(), kBatch, MSG_DONTWAIT, nullptr);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        core_.SetClock(MonotonicSeconds(), UnixSeconds());
        for (int i = 0; i < n; ++i) {
            const mmsghdr& h = receiveHeaders_[static_cast<std::size_t>(i)];
            const sockaddr_in& sa = receiveAddresses_[static_cast<std::size_t>(i)];
            // A datagram longer than the buffer arrives cut; the protocol has none, so it is dropped
            // as malformed by passing its true length on.
            int size = static_cast<int>(h.msg_len);
            if ((h.msg_hdr.msg_flags & MSG_TRUNC) != 0) size = protocol::kMaxDatagramSize + 1;
            if (outbox_.Free() < Core::kMaxOutputsPerDatagram) Flush();
            core_.Handle(
                static_cast<const std::uint8_t*>(receiveVectors_[static_cast<std::size_t>(i)].iov_base), size,
                Address{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)}, outbox_);
        }
        handled += n;
        Flush();
        if (n < kBatch || MonotonicSeconds() - passStart > kMaxPassSeconds) break;
    }
    const double now = MonotonicSeconds();
    if (now - lastSweep_ >= 1.0) {
        lastSweep_ = now;
        core_.SetClock(now, UnixSeconds());
        core_.Sweep();
    }
    return handled;
}

std::string Server::CountersText() const {
    return "sessions=" + std::to_string(core_.ActiveSessions()) + " " + core_.GetCounters().ToString() +
           " send_dropped=" + std::to_string(laneDrops_ + (lanes_ ? lanes_->Dropped() : 0));
}

void Server::Run(const std::atomic<bool>& stop, std::atomic<bool>* dumpCounters) {
    while (!stop.load()) {
        RunOnce(200);
        if (dumpCounters != nullptr && dumpCounters->exchange(false)) LogLine("counters " + CountersText());
    }
}

}  // namespace dorvek::realtime
