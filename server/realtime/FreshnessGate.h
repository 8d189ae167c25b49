#pragma once
// Which received relays a server thread still handles when it cannot keep up. A relay's age (how long
// it waited in the kernel's buffer) says how far behind the thread is. A short burst (a scheduling
// pause, a room's sudden chatter) is let through: the queue drains within `interval`. A queue that
// stays longer than `target` for a whole `interval` is standing: the thread is past its capacity, and
// every relay then older than `target` is dropped unhandled (a few nanoseconds each, no sends), so the
// thread reaches the fresh end of its buffer at once and the rooms hear the newest states, about
// `target` old, instead of every copy waiting up to max_relay_delay. A sender's next state supersedes
// its older ones, so nothing a room needs is lost by skipping the oldest.
// One per thread, touched only by that thread.

#include <cstdint>

namespace dorvek::realtime {

class FreshnessGate {
  public:
    FreshnessGate(std::int64_t targetNs, std::int64_t intervalNs)
        : target_(targetNs), interval_(intervalNs) {}

    // Whether a relay received at `receivedNs` (0: unknown) is worth handling at `nowNs`.
    bool Admit(std::int64_t receivedNs, std::int64_t nowNs) {
        if (receivedNs == 0 || nowNs - receivedNs <= target_) {
            behindSince_ = 0;
            return true;
        }
        if (behindSince_ == 0) behindSince_ = nowNs;
        return nowNs - behindSince_ <= interval_;
    }

  private:
    std::int64_t target_;
    std::int64_t interval_;
    std::int64_t behindSince_ = 0;  // when relays began arriving older than the target; 0: they do not
};

}  // namespace dorvek::realtime
