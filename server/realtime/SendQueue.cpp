/*
 * Double-buffers outgoing datagrams so that queueing threads and the sending thread rarely meet on
 * the lock. A Batch appends to the waiting buffer under the mutex; Send swaps the buffers once its
 * own is used up, then works through it unlocked. next_ marks how far the sending buffer has been
 * taken, and carries over when a call stops at its limit.
 */
#include "server/realtime/SendQueue.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "server/realtime/ReceiveBatch.h"
#include "server/realtime/SocketAddress.h"

namespace dorvek::realtime {

namespace {
constexpr int kChunk = 256;
}

SendQueue::SendQueue() {
    for (Buffer* b : {&waiting_, &sending_}) {
        b->entries.reserve(kCapacity);
        // Left uninitialised: an idle thread's queue costs no resident memory.
        b->bytes.reset(new std::uint8_t[kByteCapacity]);
    }
}

SendQueue::Batch::Batch(SendQueue& queue) : queue_(queue), lock_(queue.mutex_) {}

bool SendQueue::Empty() {
    // The sending buffer and next_ belong to the owning thread, so this half needs no lock.
    if (next_ != sending_.entries.size()) return false;
    std::lock_guard lock(mutex_);
    return waiting_.entries.empty();
}

void SendQueue::Batch::Add(const Outgoing& o, std::int64_t receivedNs) {
    Buffer& b = queue_.waiting_;
    // Whichever bound is hit first refuses the datagram: 512 KiB over 8192 entries is 64 bytes
    // each, so larger averages run out of bytes first.
    if (b.entries.size() >= static_cast<std::size_t>(kCapacity) || b.used + o.size > kByteCapacity) {
        queue_.dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::memcpy(b.bytes.get() + b.used, o.bytes.data(), o.size);
    b.entries.push_back({o.to, o.size, o.lane != 0, static_cast<std::uint32_t>(b.used), receivedNs});
    b.used += o.size;
    queue_.depth_.fetch_add(1, std::memory_order_relaxed);
}

int SendQueue::Send(int fd, std::int64_t nowNs, std::int64_t maxDelayNs, int limit) {
    // Swapping only after the last entry is taken keeps the order: older datagrams leave before
    // newer ones. The lock covers just the swap, and the emptied buffer goes back with its storage
    // for reuse.
    if (next_ == sending_.entries.size()) {
        sending_.entries.clear();
        sending_.used = 0;
        next_ = 0;
        std::lock_guard lock(mutex_);
        std::swap(waiting_, sending_);
    }
    mmsghdr headers[kChunk];
    iovec vectors[kChunk];
    sockaddr_in addresses[kChunk];
    int taken = 0;
    while (taken < limit && next_ < sending_.entries.size()) {
        int n = 0;
        while (n < kChunk && taken < limit && next_ < sending_.entries.size()) {
            const Entry& e = sending_.entries[next_++];
            ++taken;
            // A stale relay counts towards the limit but fills no header, so a chunk may cover
            // more than 256 entries or end up with nothing to send.
            if (e.relay && IsStale(e.receivedNs, nowNs, maxDelayNs)) {
                stale_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            addresses[n] = ToSockaddr(e.to);
            vectors[n] = {sending_.bytes.get() + e.offset, e.size};
            headers[n] = mmsghdr{};
            headers[n].msg_hdr.msg_name = &addresses[n];
            headers[n].msg_hdr.msg_namelen = sizeof addresses[n];
            headers[n].msg_hdr.msg_iov = &vectors[n];
            headers[n].msg_hdr.msg_iovlen = 1;
            ++n;
        }
        for (int sent = 0; sent < n;) {
            // An error is reported only when the first datagram of the call fails; after a partial
            // send, the next call starts at the one that stopped it. Skipping that one on failure
            // guarantees the loop ends.
            const int done = ::sendmmsg(fd, headers + sent, static_cast<unsigned>(n - sent), 0);
            if (done > 0) {
                sent += done;
            } else if (done < 0 && errno == EINTR) {
                continue;
            } else {
                // A full send buffer or an unreachable peer: this datagram is lost, as UDP allows.
                dropped_.fetch_add(1, std::memory_order_relaxed);
                ++sent;
            }
        }
    }
    depth_.fetch_sub(static_cast<std::size_t>(taken), std::memory_order_relaxed);
    return taken;
}

// Resets the sending buffer and next_ too, which Send uses without the lock, so the owning thread
// must have stopped sending.
void SendQueue::Discard() {
    std::lock_guard lock(mutex_);
    const std::size_t left = (sending_.entries.size() - next_) + waiting_.entries.size();
    dropped_.fetch_add(left, std::memory_order_relaxed);
    depth_.store(0, std::memory_order_relaxed);
    for (Buffer* b : {&waiting_, &sending_}) {
        b->entries.clear();
        b->used = 0;
    }
    next_ = 0;
}

}  // namespace dorvek::realtime
