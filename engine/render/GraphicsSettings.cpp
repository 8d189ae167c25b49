#include "engine/render/GraphicsSettings.h"

#include "engine/core/Settings.h"

namespace engine {
namespace {
constexpr const char* kGles = "graphics_gles";
constexpr const char* kVsync = "graphics_vsync";
constexpr const char* kFpsCap = "graphics_fps_cap";
constexpr int kMaxCap = 1000;
// The cap is read every frame; the store is asked once and then only when it is set here.
int g_cachedCap = -1;
}  // namespace

bool GraphicsSettings::UseGles() {
    return Settings::GetInt(kGles, 0) == 1;
}
void GraphicsSettings::SetUseGles(bool gles) {
    Settings::SetInt(kGles, gles ? 1 : 0);
}
bool GraphicsSettings::Vsync() {
    return Settings::GetInt(kVsync, 1) != 0;
}
void GraphicsSettings::SetVsync(bool vsync) {
    Settings::SetInt(kVsync, vsync ? 1 : 0);
}
int GraphicsSettings::FrameRateCap() {
    if (g_cachedCap < 0) {
        const int fps = Settings::GetInt(kFpsCap, kDefaultFrameRateCap);
        g_cachedCap = fps < 0 || fps > kMaxCap ? kDefaultFrameRateCap : fps;
    }
    return g_cachedCap;
}
void GraphicsSettings::SetFrameRateCap(int fps) {
    Settings::SetInt(kFpsCap, fps);
    g_cachedCap = -1;
}

}  // namespace engine
