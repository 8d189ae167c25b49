#pragma once
// The sun's shadow map: a depth picture of every shadow-casting renderer near the camera, seen along the
// sun's direction, which the lit programs compare against (Sunlit in the common shader block). The map
// covers a square of fixed size around the point the camera looks at and moves only in whole texels,
// and only once that point has moved a fair way, so shadows stay still while the camera moves. When
// neither the square nor anything in it changed (the garage, a still car), the map is kept and not
// drawn again. Without a map (size 0) the programs see no shadow.
// Internal to the GL renderer.

#include <epoxy/gl.h>

#include <cstdint>

#include "engine/render/GlFrame.h"
#include "engine/render/GlMeshPass.h"

namespace engine::gl {

class ShadowPass {
  public:
    void Init();
    // Draws the map of `size` x `size` texels over `radius` metres around the camera's view and gives
    // `frame` its matrix; size 0 only clears the frame's shadow. Leaves the framebuffer unbound.
    void Render(CameraFrame& frame, int size, float radius, MeshPass& casters, FrameStats& stats);
    // Binds the map (or the empty one) where the programs read it.
    void Bind() const;

  private:
    bool Resize(int size);
    GLuint texture_ = 0, fbo_ = 0, program_ = 0;
    GLint viewProj_ = -1;
    int size_ = 0;
    glm::vec3 centre_{0.0f};  // of the square, in the light's frame
    bool placed_ = false;
    std::uint64_t drawn_ = 0;  // what the map shows (see MeshPass::Signature), 0 for nothing yet
    bool failed_ = false;
};

}  // namespace engine::gl
