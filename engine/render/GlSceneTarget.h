#pragma once
// The offscreen picture the 3D scene is drawn into when the render scale is below 1: a colour texture
// and depth buffer of scale x the window's pixels (multisampled like the window, then resolved), then
// stretched (and sharpened) over the whole window with linear filtering before the UI draws at full size on
// top. At scale 1 the scene draws straight into the window and this costs nothing. Internal to the GL
// renderer.

#include <epoxy/gl.h>

#include <cstddef>
#include <glm/glm.hpp>

namespace engine::gl {

class SceneTarget {
  public:
    // The context is new: handles made before are forgotten, not deleted.
    void Init();
    // The pixel size the scene is drawn at for a `width` x `height` window; at least 1 x 1.
    static glm::ivec2 SizeFor(int width, int height, float scale);
    // Binds where the scene draws: the offscreen target sized for `scale` (made or resized as needed) or,
    // at scale 1 or when no target can be made, the window. Returns the size bound.
    glm::ivec2 Begin(int width, int height, float scale);
    // When the scene went offscreen, stretches it over the `width` x `height` window (one draw call,
    // counted in `drawCalls`) and binds the window again.
    void End(int width, int height, std::size_t& drawCalls);

  private:
    bool Resize(glm::ivec2 size);
    void Release();
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0;        // resolved (or only) target, sampled by the stretch
    GLuint msFbo_ = 0, msColour_ = 0, msDepth_ = 0;  // multisampled target when the window is
    GLuint program_ = 0, vao_ = 0;
    GLint sceneUniform_ = -1, texelUniform_ = -1;
    glm::ivec2 size_{0};
    int samples_ = 0;
    bool offscreen_ = false, failed_ = false;
};

}  // namespace engine::gl
