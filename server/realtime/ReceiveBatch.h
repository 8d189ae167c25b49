#pragma once
// One recvmmsg batch of a server socket: the datagrams waiting (up to kSize), each with its source
// and the time the kernel received it (SO_TIMESTAMPNS, so the wait in the socket's buffer is known).
// The buffers are made once and reused; nothing is allocated per datagram.

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <array>
#include <cstdint>

#include "server/common/Protocol.h"
#include "server/realtime/Address.h"

namespace dorvek::realtime {

class ReceiveBatch {
  public:
    // Small on purpose: a batch's relays go out before the next batch is taken, so the last datagram
    // of a batch waits for the fifteen sends of each one before it. At 16 that is under a millisecond;
    // the system call per batch costs far less than one relay's sends.
    static constexpr int kSize = 16;

    // Asks the kernel to stamp every datagram `fd` receives; done once per socket.
    static void EnableTimestamps(int fd);

    // Takes what is waiting on `fd`, without waiting; the count (0 when nothing is there).
    int Receive(int fd);
    const std::uint8_t* Data(int i) const { return buffers_[static_cast<std::size_t>(i)].data(); }
    // A datagram longer than the buffer arrives cut; the protocol has none, so it reads as one byte
    // too long and is dropped as malformed.
    int Size(int i) const { return sizes_[static_cast<std::size_t>(i)]; }
    Address From(int i) const;
    // Kernel receive time on the CLOCK_REALTIME scale, in nanoseconds; 0 when the kernel gave none.
    std::int64_t ReceivedNs(int i) const { return stamps_[static_cast<std::size_t>(i)]; }

  private:
    using Control = std::array<std::uint8_t, CMSG_SPACE(sizeof(timespec))>;
    std::array<std::array<std::uint8_t, protocol::kMaxDatagramSize>, kSize> buffers_{};
    std::array<mmsghdr, kSize> headers_{};
    std::array<iovec, kSize> vectors_{};
    std::array<sockaddr_in, kSize> addresses_{};
    alignas(cmsghdr) std::array<Control, kSize> controls_{};
    std::array<int, kSize> sizes_{};
    std::array<std::int64_t, kSize> stamps_{};
};

// Now on the scale of ReceiveBatch::ReceivedNs.
std::int64_t RealtimeNs();

// Whether what arrived at `receivedNs` waited longer than `maxDelayNs` by `nowNs`; an unknown arrival
// (0) never does.
inline bool IsStale(std::int64_t receivedNs, std::int64_t nowNs, std::int64_t maxDelayNs) {
    return receivedNs != 0 && nowNs - receivedNs > maxDelayNs;
}

}  // namespace dorvek::realtime
