#pragma once
// The OpenGL 3.3 core renderer behind the desktop platform. Only created once a GL context exists;
// nothing else in the engine touches GL. Shaders are written in the GLSL ES 3.00 subset so the phone
// build can use them with a "#version 300 es" header; here "#version 330 core" is prepended.
// A frame: every camera by depth (opaque front to back, then the transparent queue back to front,
// then lines and particles), then the UI canvases in one or a few batches.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UiBatch.h"

namespace engine {

class GlRenderer {
  public:
    struct Stats {
        std::size_t drawCalls = 0;
        std::size_t uiDrawCalls = 0;
        std::size_t triangles = 0;
    };

    GlRenderer();
    ~GlRenderer();
    bool Init();
    // Draws the whole frame into the default framebuffer of `width` x `height` pixels.
    void RenderFrame(int width, int height);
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
    UiBatch uiBatch_;
};

}  // namespace engine
