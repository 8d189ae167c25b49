#pragma once
// A hash of everything a frame would draw: cameras, lights, every mesh renderer's pose, mesh and
// material versions, lines, live particles, 3D texts and the UI batch. When it equals the last drawn
// frame's, the platform keeps the picture on screen instead of drawing it again, so a still menu costs
// almost nothing. No GL here: the walk is cheap next to drawing and allocates nothing.

#include <cstdint>
#include <vector>

namespace engine {

class Camera;
class UiBatch;

std::uint64_t FrameSignature(const std::vector<Camera*>& cameras, const UiBatch& ui, int width, int height);

}  // namespace engine
