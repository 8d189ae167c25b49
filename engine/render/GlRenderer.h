#pragma once
// The OpenGL renderer behind the desktop platform: GL 3.3 core on desktop, OpenGL ES 3.0 on phones and
// with --gles. Only created once a GL context exists; nothing else in the engine touches GL. Shaders are
// written in the GLSL ES 3.00 subset and get their #version line when compiled (see ShaderLibrary).
// A frame is a few short passes: per camera by depth the opaque meshes (instanced), the transparent
// meshes (back to front), lines, particles and 3D text; then the UI canvases in one or a few batches.
// Below a render scale of 1 (GraphicsSettings) the cameras draw into a smaller offscreen picture that is
// stretched over the window before the UI, which always draws at the window's own pixels.
// Reflections read environment cube maps (GlEnvironment) drawn only when the sky or a probe's room
// changes. Every buffer is kept between frames, so a steady frame allocates nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class GlRenderer {
  public:
    struct Stats {
        std::size_t drawCalls = 0;
        std::size_t uiDrawCalls = 0;
        std::size_t shadowDrawCalls = 0;  // of the shadow map (part of drawCalls)
        std::size_t triangles = 0;
        std::size_t meshInstances = 0;         // meshes drawn, several per instanced draw
        std::size_t culledMeshes = 0;          // renderers left out because no camera could see them
        std::size_t environmentDrawCalls = 0;  // of the reflections' cube maps (part of drawCalls)
        int sceneWidth = 0, sceneHeight = 0;   // the pixels the 3D scene was drawn at
    };

    GlRenderer();
    ~GlRenderer();
    // `es`: the context is OpenGL ES 3.0 (shaders get "#version 300 es").
    bool Init(bool es = false);
    // Draws the whole frame into the default framebuffer of `width` x `height` pixels. Unless `force`,
    // a frame that would look exactly like the last drawn one (see FrameSignature) is not drawn and
    // false is returned: the caller then keeps the picture on screen instead of presenting. A still
    // frame is drawn anyway once a second.
    bool RenderFrame(int width, int height, bool force = false);
    // Frames drawn and frames found unchanged since start.
    std::size_t FramesDrawn() const { return framesDrawn_; }
    std::size_t FramesKept() const { return framesKept_; }
    // Reads the default framebuffer (RGB, top row first).
    bool ReadPixels(int width, int height, std::vector<unsigned char>& rgb);
    const Stats& LastStats() const { return stats_; }
    // Call before the context is destroyed: GPU handles held by meshes and textures are then forgotten
    // instead of deleted, and re-created if another context starts.
    static void ContextLost();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Stats stats_;
    std::uint64_t lastSignature_ = 0;
    double lastDrawTime_ = -1.0;
    std::size_t framesDrawn_ = 0, framesKept_ = 0;
};

}  // namespace engine
