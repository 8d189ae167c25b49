#pragma once
// A real UDP socket behind a seeded bad link: each datagram, in either direction, may be lost,
// duplicated, delayed by a fixed number of frames and held back behind later ones. Tick() advances the link
// by one frame. The seed is printed by the test so a failure replays exactly.

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "framework/network/Socket.h"

namespace dorvek::test {

using Dorvek::Network::Internal::Endpoint;

struct LinkQuality {
    double loss = 0.3;
    double duplicate = 0.1;
    // A datagram is held back up to this many frames (so later ones overtake it).
    int maxDelayFrames = 3;
    // Every datagram is held back this many frames first: the link's fixed delay.
    int baseDelayFrames = 0;
};

class LossySocket : public Dorvek::Network::Internal::Socket {
  public:
    LossySocket(std::uint64_t seed, LinkQuality quality) : random_(seed), quality_(quality) {}

    void Tick() { ++frame_; }
    void SetQuality(LinkQuality q) { quality_ = q; }

  protected:
    bool SendTo(const Endpoint& destination, const std::uint8_t* data, int size) override {
        FlushOutgoing();
        Enqueue(outgoing_, destination, data, size);
        FlushOutgoing();
        return true;
    }
    int ReceiveFrom(std::uint8_t* buffer, int capacity, Endpoint* from) override {
        FlushOutgoing();
        std::uint8_t scratch[600];
        Endpoint source;
        for (;;) {
            const int n = Socket::ReceiveFrom(scratch, sizeof scratch, &source);
            if (n <= 0) break;
            Enqueue(incoming_, source, scratch, n);
        }
        for (auto it = incoming_.begin(); it != incoming_.end(); ++it) {
            if (it->due > frame_) continue;
            if (static_cast<int>(it->bytes.size()) > capacity) {
                incoming_.erase(it);
                return 0;
            }
            std::copy(it->bytes.begin(), it->bytes.end(), buffer);
            *from = it->peer;
            const int n = static_cast<int>(it->bytes.size());
            incoming_.erase(it);
            return n;
        }
        return 0;
    }

  private:
    struct Held {
        Endpoint peer;
        std::vector<std::uint8_t> bytes;
        std::uint64_t due;
    };
    void Enqueue(std::deque<Held>& queue, const Endpoint& peer, const std::uint8_t* data, int size) {
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        std::uniform_int_distribution<int> delay(0, quality_.maxDelayFrames);
        if (chance(random_) < quality_.loss) return;
        const int copies = chance(random_) < quality_.duplicate ? 2 : 1;
        for (int c = 0; c < copies; ++c)
            queue.push_back({peer, std::vector<std::uint8_t>(data, data + size),
                             frame_ + static_cast<std::uint64_t>(quality_.baseDelayFrames + delay(random_))});
    }
    void FlushOutgoing() {
        for (auto it = outgoing_.begin(); it != outgoing_.end();) {
            if (it->due <= frame_) {
                Socket::SendTo(it->peer, it->bytes.data(), static_cast<int>(it->bytes.size()));
                it = outgoing_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mt19937_64 random_;
    LinkQuality quality_;
    std::uint64_t frame_ = 0;
    std::deque<Held> outgoing_;
    std::deque<Held> incoming_;
};

}  // namespace dorvek::test
