#include "engine/render/FramePacer.h"

namespace engine {

FramePacer::Clock::time_point FramePacer::Next(Clock::time_point now, Clock::duration period) {
    next_ += period;
    if (next_ + period <= now) next_ = now;  // behind by a whole period: start over from now
    return next_ > now ? next_ : now;
}

}  // namespace engine
