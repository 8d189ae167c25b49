/*
 * Sends datagrams on one UDP socket from several threads, each draining its own queue. Post copies
 * entries into the waiting vector of the lane picked by lane number modulo lane count; Serve swaps
 * that vector with its empty one under the mutex and makes the system calls unlocked. The
 * destructor ends the threads but leaves the descriptor open.
 */
#include "server/realtime/SendLanes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace dorvek::realtime {

void SendAll(int fd, Outgoing* items, int count) {
    constexpr int kChunk = 256;
    mmsghdr headers[kChunk];
    iovec vectors[kChunk];
    sockaddr_in addresses[kChunk];
    for (int base = 0; base < count; base += kChunk) {
        const int n = std::min(kChunk, count - base);
        for (int i = 0; i < n; ++i) {
            const Outgoing& o = items[base + i];
            addresses[i] = sockaddr_in{};
            addresses[i].sin_family = AF_INET;
            // Address keeps port and ip in host byte order; the socket wants network order.
            addresses[i].sin_port = htons(o.to.port);
            addresses[i].sin_addr.s_addr = htonl(o.to.ip);
            vectors[i] = {const_cast<std::uint8_t*>(o.bytes.data()), o.size};
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_name = &addresses[i];
            headers[i].msg_hdr.msg_namelen = sizeof addresses[i];
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        int sent = 0;
        while (sent < n) {
            // sendmmsg may stop early, and it reports an error only when the first datagram it was
            // given fails. So after 100 of 256 the next call starts at 100, and an error there
            // concerns entry 100 alone.
            const int done = ::sendmmsg(fd, headers + sent, static_cast<unsigned>(n - sent), 0);
            if (done < 0) {
                if (errno == EINTR) continue;
                // A full send buffer or an unreachable peer: this datagram is lost, as UDP allows.
                ++sent;
                continue;
            }
            sent += done;
        }
    }
}

SendLanes::SendLanes(int fd, int lanes) : fd_(fd) {
    for (int i = 0; i < lanes; ++i) {
        auto lane = std::make_unique<Lane>();
        lane->waiting.reserve(kQueueCapacity);
        lane->sending.reserve(kQueueCapacity);
        // The thread keeps the heap object's address, which stays valid when the owning pointer
        // moves into lanes_ and when lanes_ grows.
        Lane* raw = lane.get();
        lane->thread = std::thread([this, raw] { Serve(*raw); });
        lanes_.push_back(std::move(lane));
    }
}

SendLanes::~SendLanes() {
    for (auto& lane : lanes_) {
        {
            // Setting stop under the mutex means a thread between testing its condition and
            // falling asleep cannot miss the wake-up. All lanes are told before the first join, so
            // they finish in parallel.
            std::lock_guard lock(lane->mutex);
            lane->stop = true;
        }
        lane->wake.notify_one();
    }
    for (auto& lane : lanes_) lane->thread.join();
}

void SendLanes::Post(Outbox& out) {
    const int count = out.Count();
    const std::size_t lanes = lanes_.size();
    // One lock per lane per pass, not per datagram.
    for (std::size_t l = 0; l < lanes; ++l) {
        Lane& lane = *lanes_[l];
        bool any = false;
        {
            std::lock_guard lock(lane.mutex);
            for (int i = 0; i < count; ++i) {
                const Outgoing& o = out[i];
                // With 4 lanes, entries marked 1 and 5 both go to lane 1.
                if (o.lane % lanes != l) continue;
                if (lane.waiting.size() >= static_cast<std::size_t>(kQueueCapacity)) {
                    dropped_.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                lane.waiting.push_back(o);
                any = true;
            }
        }
        if (any) lane.wake.notify_one();
    }
    out.Clear();
}

void SendLanes::Serve(Lane& lane) {
    for (;;) {
        {
            std::unique_lock lock(lane.mutex);
            lane.wake.wait(lock, [&] { return lane.stop || !lane.waiting.empty(); });
            // Stop alone does not end the thread: what was queued before it is still sent.
            if (lane.waiting.empty() && lane.stop) return;
            // Swapping hands the reserved storage back and forth instead of copying entries under
            // the lock.
            lane.sending.swap(lane.waiting);
        }
        SendAll(fd_, lane.sending.data(), static_cast<int>(lane.sending.size()));
        lane.sending.clear();
    }
}

}  // namespace dorvek::realtime
