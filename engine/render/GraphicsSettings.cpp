/*
 * Keeps the graphics options in the Settings store and checks them when they are read, not when
 * they are written. Setters pass their value on unchanged. The frame rates, the render scale and
 * both details are read through Current, which fetches and validates all five together once the
 * store's revision differs from the cached one. The GLES and vsync switches skip that cache and
 * ask the store on each call.
 */
#include "engine/render/GraphicsSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Settings.h"

namespace engine {
namespace {
constexpr const char* kGles = "graphics_gles";
constexpr const char* kVsync = "graphics_vsync";
constexpr const char* kFpsCap = "graphics_fps_cap";
constexpr const char* kMenuFps = "graphics_menu_fps";
constexpr const char* kRenderScale = "graphics_render_scale";
constexpr const char* kShadows = "graphics_shadows";
constexpr const char* kEffects = "graphics_effects";
constexpr int kMaxCap = 1000;

// Read every frame: the store is asked again only after it changed.
struct Cached {
    unsigned revision = 0;
    int fpsCap = 0, menuFps = 0, shadows = 0, effects = 0;
    float renderScale = 1.0f;
} g_cache;

// Anything outside 0..2 reads as High, so the later casts back to Detail meet only named values.
int ReadDetail(const char* key) {
    const int v = Settings::GetInt(key, int(GraphicsSettings::Detail::High));
    return v < 0 || v > 2 ? int(GraphicsSettings::Detail::High) : v;
}

const Cached& Current() {
    if (g_cache.revision != Settings::Revision()) {
        g_cache.revision = Settings::Revision();
        const int fps = Settings::GetInt(kFpsCap, GraphicsSettings::kDefaultFrameRateCap);
        // Zero passes, as it means no cap; -1 or 1001 gives the default of 60.
        g_cache.fpsCap = fps < 0 || fps > kMaxCap ? GraphicsSettings::kDefaultFrameRateCap : fps;
        const int menu = Settings::GetInt(kMenuFps, GraphicsSettings::kDefaultMenuFrameRate);
        // Unlike the cap above, zero is refused here and gives the default.
        g_cache.menuFps = menu < 1 || menu > kMaxCap ? GraphicsSettings::kDefaultMenuFrameRate : menu;
        const float scale = Settings::GetFloat(kRenderScale, 1.0f);
        // A scale out of range is not clamped to the nearest limit: 0.4 gives 1.0, not 0.5. The
        // test is phrased so that a NaN fails it and also ends up as 1.0.
        g_cache.renderScale = scale >= GraphicsSettings::kMinRenderScale && scale <= 1.0f ? scale : 1.0f;
        g_cache.shadows = ReadDetail(kShadows);
        g_cache.effects = ReadDetail(kEffects);
    }
    return g_cache;
}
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
    return Current().fpsCap;
}
void GraphicsSettings::SetFrameRateCap(int fps) {
    Settings::SetInt(kFpsCap, fps);
}
int GraphicsSettings::MenuFrameRate() {
    return Current().menuFps;
}
void GraphicsSettings::SetMenuFrameRate(int fps) {
    Settings::SetInt(kMenuFps, fps);
}
float GraphicsSettings::RenderScale() {
    return Current().renderScale;
}
void GraphicsSettings::SetRenderScale(float scale) {
    Settings::SetFloat(kRenderScale, scale);
}
GraphicsSettings::Detail GraphicsSettings::ShadowDetail() {
    return Detail(Current().shadows);
}
void GraphicsSettings::SetShadowDetail(Detail detail) {
    Settings::SetInt(kShadows, int(detail));
}
GraphicsSettings::ShadowMap GraphicsSettings::ShadowMapOf(Detail detail) {
    // Texel size follows from both numbers: Medium spreads 80 m over 1024 texels, about 7.8 cm
    // each, and High 120 m over 2048, about 5.9 cm.
    switch (detail) {
        case Detail::Low:
            return {};
        case Detail::Medium:
            return {1024, 40.0f};
        default:
            return {2048, 60.0f};
    }
}
GraphicsSettings::Detail GraphicsSettings::EffectDetail() {
    return Detail(Current().effects);
}
void GraphicsSettings::SetEffectDetail(Detail detail) {
    Settings::SetInt(kEffects, int(detail));
}

float GraphicsSettings::EffectShare() {
    switch (EffectDetail()) {
        case Detail::Low:
            return 0.35f;
        case Detail::Medium:
            return 0.65f;
        default:
            return 1.0f;
    }
}

int GraphicsSettings::EffectCount(int count) {
    if (count <= 0) return 0;
    // At Low, 20 particles become 7, while a single one rounds from 0.35 to 0 and is lifted back
    // to 1.
    return std::max(1, int(std::lround(float(count) * EffectShare())));
}

}  // namespace engine
