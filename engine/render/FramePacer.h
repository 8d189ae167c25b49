#pragma once
// Holds a frame rate: after each frame, how long to wait before the next one starts. A frame that ends
// on time waits for its slot; a late one starts the next at once, and one later than a whole period
// drops the debt (the next slot is a period from now) instead of waiting a period on top of being late
// or rushing frames to catch up.

#include <chrono>

namespace engine {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;
    // The time the next frame may start, given the time now and the period at the current rate.
    Clock::time_point Next(Clock::time_point now, Clock::duration period);

  private:
    Clock::time_point next_{};
};

}  // namespace engine
