/*
 * Keeps both directions of a datagram socket in memory. Push and PushRaw copy datagrams into an
 * inbox ring that ReceiveFrom empties oldest first, and SendTo copies outgoing ones into a second
 * ring that the test drains. The head and tail counters keep growing and are reduced modulo kRing
 * on access, so tail minus head is the number waiting. That holds while fewer than 4096 wait, so
 * long tests drain or clear as they go.
 */
#pragma once
// A socket that never touches the network: tests push datagrams in and read what was sent.
// Its queues are fixed rings allocated up front, so it adds no allocation to the code under test.

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "framework/network/Socket.h"

namespace dorvek::test {

using Dorvek::Network::Internal::Endpoint;

inline const Endpoint kServer{0x7F000001u, 36000};

class FakeSocket : public Dorvek::Network::Internal::Socket {
  public:
    struct Datagram {
        Endpoint peer;
        int size = 0;
        std::array<std::uint8_t, 600> bytes{};
        std::vector<std::uint8_t> Vec() const { return {bytes.begin(), bytes.begin() + size}; }
        // Indexes the whole array, not just the first size bytes. Slots are reused, so beyond size
        // it gives what an earlier datagram left there.
        std::uint8_t operator[](int i) const { return bytes[static_cast<std::size_t>(i)]; }
    };

    FakeSocket() : inbox_(kRing), sent_(kRing) {}

    std::set<std::uint16_t> takenPorts;
    bool failSends = false;

    void Push(const std::vector<std::uint8_t>& bytes, Endpoint from = kServer) {
        PushRaw(bytes.data(), static_cast<int>(bytes.size()), from);
    }
    void PushRaw(const std::uint8_t* data, int size, Endpoint from = kServer) {
        Datagram& d = inbox_[inTail_++ % kRing];
        d.peer = from;
        d.size = size;
        std::memcpy(d.bytes.data(), data, static_cast<std::size_t>(size));
    }
    int SentCount() const { return static_cast<int>(sentTail_ - sentHead_); }
    // The oldest datagram not yet taken.
    Datagram TakeSent() { return sent_[sentHead_++ % kRing]; }
    std::vector<Datagram> TakeAllSent() {
        std::vector<Datagram> all;
        while (SentCount() > 0) all.push_back(TakeSent());
        return all;
    }
    // Moves the head up to the tail and frees nothing, so it can run inside a measured frame.
    void ClearSent() { sentHead_ = sentTail_; }
    std::uint16_t boundPort = 0;
    int opens = 0;

  protected:
    bool BindPort(std::uint16_t port) override {
        // A taken port fails before any state changes, so opens counts successful binds only.
        if (takenPorts.count(port) != 0) return false;
        bound_ = true;
        boundPort = port;
        ++opens;
        return true;
    }
    void CloseSocket() override { bound_ = false; }
    bool IsBound() const override { return bound_; }
    bool SendTo(const Endpoint& destination, const std::uint8_t* data, int size) override {
        // Fails before the ring is touched, so a refused send does not show in SentCount.
        if (failSends) return false;
        Datagram& d = sent_[sentTail_++ % kRing];
        d.peer = destination;
        d.size = size;
        std::memcpy(d.bytes.data(), data, static_cast<std::size_t>(size));
        return true;
    }
    int ReceiveFrom(std::uint8_t* buffer, int capacity, Endpoint* from) override {
        // An oversized datagram is used up and the loop goes on, so it does not hide those behind
        // it.
        while (inHead_ != inTail_) {
            const Datagram& d = inbox_[inHead_++ % kRing];
            if (d.size > capacity) continue;  // discarded, like the real socket
            std::memcpy(buffer, d.bytes.data(), static_cast<std::size_t>(d.size));
            *from = d.peer;
            return d.size;
        }
        return 0;
    }

  private:
    static constexpr std::size_t kRing = 4096;
    std::vector<Datagram> inbox_;
    std::vector<Datagram> sent_;
    std::size_t inHead_ = 0, inTail_ = 0, sentHead_ = 0, sentTail_ = 0;
    bool bound_ = false;
};

}  // namespace dorvek::test
