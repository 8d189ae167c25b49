#pragma once
// How much one peer of the room may make us do: chat lines shown and introductions answered, per
// seat. A hostile peer that sends a hundred chat lines a second would fill the chat log and halve the
// frame rate, and one that introduces itself sixty times a second would make us rebuild its car and
// answer each time; past its budget a seat's lines and introductions are dropped (counted). The
// budgets are far above what a game sends: a line when the player taps one, an introduction per
// session.

#include <array>
#include <cstdint>

namespace game {

class SenderPace {
  public:
    static constexpr int kSeats = 64;
    enum class Kind { ChatLine, Introduction };

    // Whether seat `seat` may have one more of `kind` at `now` (seconds, any monotonic clock).
    bool Allow(int seat, Kind kind, double now);
    // The seat has someone new on it: a full budget again.
    void Forget(int seat);
    int Dropped() const { return dropped_; }

  private:
    struct Bucket {
        double tokens = -1;  // < 0: never used (full)
        double last = 0;
    };
    std::array<std::array<Bucket, 2>, kSeats> buckets_{};
    int dropped_ = 0;
};

}  // namespace game
