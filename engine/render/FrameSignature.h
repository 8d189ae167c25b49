#pragma once
// A hash of everything a frame would draw but where cameras and meshes stand: cameras, lights, the sky
// and exposure, the reflections' probe, every mesh renderer's mesh and material versions, lines, live
// particles, 3D texts and the UI batch. When it equals the last drawn frame's and nothing moved on screen
// by a visible amount (ScreenDrift), the platform keeps the picture on screen instead of drawing it
// again, so a still menu costs almost nothing, even with the garage's slowly floating viewpoint and a
// parked car settling behind it. No GL here: the walks are cheap next to drawing and allocate nothing
// once their lists are sized.

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

class Camera;
class MeshRenderer;
class UiBatch;

std::uint64_t FrameSignature(const std::vector<Camera*>& cameras, const UiBatch& ui, int width, int height);

// Where every mesh renderer stood when a frame was drawn (in MeshRenderer::All() order).
struct DrawnPoses {
    std::vector<const MeshRenderer*> renderers;
    std::vector<glm::mat4> models;
    void Remember();
};

// How far, in pixels of a `width` x `height` view, anything drawn moved on screen since `before` was
// remembered and the camera matrix (projection times view) was `viewBefore`, now that it is `viewNow`:
// the largest shift of a corner of a mesh's bounds on the screen. A renderer added or removed since
// counts as `enough`; counting stops there.
float ScreenDrift(const DrawnPoses& before, const glm::mat4& viewBefore, const glm::mat4& viewNow, int width,
                  int height, float enough);

}  // namespace engine
