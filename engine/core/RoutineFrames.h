#pragma once
// Memory for routine (coroutine) frames. Components start short routines on events all through play
// (a countdown's tick, a text fitted after the frame, a coin coming back); taking each frame from the
// heap would make those frames allocate. Freed frames go onto per-thread lists by size and serve the
// next routine of a similar size, so a game that keeps starting the same kinds of routine stops
// allocating once it has held as many of each at once as it ever does.

#include <cstddef>

namespace engine::detail {

void* AllocateRoutineFrame(std::size_t bytes);
void FreeRoutineFrame(void* frame, std::size_t bytes) noexcept;

}  // namespace engine::detail
