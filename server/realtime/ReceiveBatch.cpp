/*
 * Takes waiting datagrams off a socket in one system call and turns what the kernel wrote into
 * sizes, arrival times and source addresses. Receive fills the parallel arrays that the accessors
 * index, so an index means something only below its last count and until its next call.
 */
#include "server/realtime/ReceiveBatch.h"

#include <cerrno>
#include <cstring>

#include "server/realtime/SocketAddress.h"

namespace dorvek::realtime {

// Kernel receive stamps use this same clock, so the two can be subtracted.
std::int64_t RealtimeNs() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void ReceiveBatch::EnableTimestamps(int fd) {
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
}

int ReceiveBatch::Receive(int fd) {
    // The kernel overwrites the lengths and flags in these headers, so each call rebuilds them; a
    // leftover control length could leave no room for the stamp.
    for (std::size_t i = 0; i < kSize; ++i) {
        vectors_[i] = {buffers_[i].data(), buffers_[i].size()};
        mmsghdr& h = headers_[i];
        h = mmsghdr{};
        h.msg_hdr.msg_name = &addresses_[i];
        h.msg_hdr.msg_namelen = sizeof(sockaddr_in);
        h.msg_hdr.msg_iov = &vectors_[i];
        h.msg_hdr.msg_iovlen = 1;
        h.msg_hdr.msg_control = controls_[i].data();
        h.msg_hdr.msg_controllen = controls_[i].size();
    }
    int n = -1;
    do {
        n = ::recvmmsg(fd, headers_.data(), kSize, MSG_DONTWAIT, nullptr);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        msghdr& m = headers_[i].msg_hdr;
        sizes_[i] = (m.msg_flags & MSG_TRUNC) != 0 ? protocol::kMaxDatagramSize + 1
                                                   : static_cast<int>(headers_[i].msg_len);
        // Cleared first, so a datagram without a stamp does not inherit one from an earlier batch.
        stamps_[i] = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
            timespec t{};
            std::memcpy(&t, CMSG_DATA(c), sizeof t);
            stamps_[i] = static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
        }
    }
    return n;
}

Address ReceiveBatch::From(int i) const {
    return FromSockaddr(addresses_[static_cast<std::size_t>(i)]);
}

}  // namespace dorvek::realtime
