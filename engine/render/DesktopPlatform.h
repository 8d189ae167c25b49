#pragma once
// The desktop backend of engine::Platform: an SDL2 window with an OpenGL 3.3 core or OpenGL ES 3.0
// context (libepoxy).
// PollEvents feeds engine::Input (keys, mouse, text input, touches and multi-touch), Render draws the
// 3D scene and then the UI, WaitForNextFrame holds the target frame rate.

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/Platform.h"

namespace engine {

struct DesktopOptions {
    std::string title = "Dorvek";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool vsync = true;
    bool fullscreen = false;
    int msaaSamples = 4;  // 0 disables multisampling
    // Ask for OpenGL ES 3.0 (what phones have) instead of desktop GL 3.3 core; the same shaders run on both.
    bool gles = false;
};

// Opens the window and the GL context; nullptr when either fails (logged). Hand the result to
// Engine::SetPlatform. Closing the window calls Device::Quit.
std::unique_ptr<Platform> CreateDesktopPlatform(const DesktopOptions& options);

// Draws the current frame again and writes it as a PNG (RGB, top row first). False when no desktop
// platform is set (headless), the frame cannot be read or the file cannot be written (logged).
bool SaveScreenshot(const std::string& pngPath);

// Draw calls, triangles and mesh instances of the last drawn frame; all zero when headless.
struct RenderStats {
    std::size_t drawCalls = 0;
    std::size_t uiDrawCalls = 0;
    std::size_t shadowDrawCalls = 0;  // the sun's shadow map (part of drawCalls)
    std::size_t triangles = 0;
    std::size_t meshInstances = 0;
    std::size_t framesDrawn = 0;           // since the window opened
    std::size_t framesKept = 0;            // unchanged, so left on screen
    int sceneWidth = 0, sceneHeight = 0;   // the pixels the 3D scene was drawn at (see the render scale)
    std::size_t culledMeshes = 0;          // renderers outside every camera's view
    std::size_t environmentDrawCalls = 0;  // the reflections' cube maps (part of drawCalls; 0 when steady)
};
RenderStats LastRenderStats();

// Draw every frame even when it would look like the last one (measurements of the old behaviour).
void SetRedrawEveryFrame(bool always);

}  // namespace engine
