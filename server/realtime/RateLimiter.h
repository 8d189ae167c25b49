#pragma once
// Token buckets for many senders in a fixed table: a key (a host, an address) hashes to one bucket,
// and keys that collide share that bucket's budget. A bucket is never handed over or refilled
// because another key arrived, so no sender can reset a budget, its own or another's, by sending
// from somewhere else; a collision only makes the shared budget stricter. No allocation after
// construction.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dorvek::realtime {

class RateLimiter {
  public:
    // `buckets` slots; each refills at `perSecond` up to `burst`.
    RateLimiter(int buckets, double perSecond, double burst)
        : slots_(static_cast<std::size_t>(std::max(buckets, 1))), perSecond_(perSecond), burst_(burst) {}

    // Takes one token from the bucket of `key` at time `now` (monotonic seconds); false when empty.
    bool Take(std::uint64_t key, double now) {
        Slot& s = slots_[Index(key)];
        if (!s.used) {
            s.used = true;
            s.tokens = burst_;
            s.last = now;
        }
        s.tokens = std::min(burst_, s.tokens + std::max(0.0, now - s.last) * perSecond_);
        s.last = now;
        if (s.tokens < 1.0) return false;
        s.tokens -= 1.0;
        return true;
    }

  private:
    struct Slot {
        double tokens = 0;
        double last = 0;
        bool used = false;
    };
    std::size_t Index(std::uint64_t key) const {
        // A fixed mix: keys that differ in any bit spread over the table.
        key ^= key >> 33;
        key *= 0xFF51AFD7ED558CCDull;
        key ^= key >> 33;
        return static_cast<std::size_t>(key % slots_.size());
    }
    std::vector<Slot> slots_;
    double perSecond_;
    double burst_;
};

}  // namespace dorvek::realtime
