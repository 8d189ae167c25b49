#pragma once
// The player's graphics settings, kept in engine::Settings: "graphics_gles" (1 = OpenGL ES 3.0 context,
// as on phones; desktop default 0), "graphics_vsync" (1 = wait for the display, default 1),
// "graphics_fps_cap" (frames per second at most, default 60; 0 = no cap), "graphics_menu_fps" (the frame
// rate of the menus and the garage, where little moves: default 30, which spares a phone's battery),
// "graphics_render_scale" (the 3D scene is drawn at this fraction of the window's pixels and stretched over
// it, 0.5 to 1, default 1; the UI always draws at the window's own size), "graphics_shadows" and
// "graphics_effects" (a Detail: how many cars show their shadow, how many particles effects emit; default
// High). Out-of-range values read as the default. The shadow detail also picks the sun's shadow map: none at
// Low (the cars' blob shadows only), 1024 texels over 80 m at Medium, 2048 over 120 m at High. The values are
// kept between frames and read again when the store changes.

namespace engine {

struct GraphicsSettings {
    enum class Detail { Low = 0, Medium = 1, High = 2 };
    static constexpr int kDefaultFrameRateCap = 60;
    static constexpr int kDefaultMenuFrameRate = 30;
    static constexpr float kMinRenderScale = 0.5f;

    static bool UseGles();
    static void SetUseGles(bool gles);
    static bool Vsync();
    static void SetVsync(bool vsync);
    static int FrameRateCap();
    static void SetFrameRateCap(int fps);
    static int MenuFrameRate();
    static void SetMenuFrameRate(int fps);
    static float RenderScale();
    static void SetRenderScale(float scale);
    static Detail ShadowDetail();
    static void SetShadowDetail(Detail detail);
    struct ShadowMap {
        int size = 0;         // texels along each side; 0: no shadow map
        float radius = 0.0f;  // half the side of the square it covers, metres
    };
    static ShadowMap ShadowMapOf(Detail detail);
    static Detail EffectDetail();
    static void SetEffectDetail(Detail detail);
    // The share of each effect's particles that is emitted at the current effect detail.
    static float EffectShare();
    // How many of `count` particles an effect emits at the current effect detail: thinned by
    // EffectShare, yet always one or more when any were asked for.
    static int EffectCount(int count);
};

}  // namespace engine
