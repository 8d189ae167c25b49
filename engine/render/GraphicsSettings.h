#pragma once
// The player's graphics settings, kept in engine::Settings: "graphics_gles" (1 = OpenGL ES 3.0 context,
// as on phones; desktop default 0), "graphics_vsync" (1 = wait for the display, default 1) and
// "graphics_fps_cap" (frames per second at most, default 60; 0 = no cap). Out-of-range values read as
// the default.

namespace engine {

struct GraphicsSettings {
    static constexpr int kDefaultFrameRateCap = 60;
    static bool UseGles();
    static void SetUseGles(bool gles);
    static bool Vsync();
    static void SetVsync(bool vsync);
    static int FrameRateCap();
    static void SetFrameRateCap(int fps);
};

}  // namespace engine
