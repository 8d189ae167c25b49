#pragma once
// The player's driving-control choices, kept in the settings and applied by the playing screen each
// time it opens: auto-accelerate ("Controls.AutoAccelerate"), the left-handed mirror of the layout
// ("Controls.LeftHanded") and the size of the driving controls ("Controls.Scale", 0.8 to 1.6).

namespace engine {
class Node;
}

namespace game {

struct ControlSettings {
    static constexpr float kMinScale = 0.8f, kMaxScale = 1.6f, kScaleStep = 0.1f;
    // The playing screen's driving panels and the nitro gauge beside the pedals, laid out for the
    // right hand by default.
    static constexpr const char* kPanels[] = {"SteerPanel", "PedalPanel", "ExtraPanel", "Nitro"};

    static bool AutoAccelerate();
    static void SetAutoAccelerate(bool on);
    static bool LeftHanded();
    static void SetLeftHanded(bool on);
    static float Scale();
    // Clamped to 0.8-1.6.
    static void SetScale(float scale);
    // Back to the defaults: no auto-accelerate, right-handed, size 1.
    static void Reset();

    // The throttle the car gets: full while auto-accelerate is on and the brake is not pressed.
    static float Throttle(float pressed, float brake);
    // Sizes and mirrors the driving panels of a freshly built playing screen (every opening builds
    // one from its template, so the placement read here is the authored one).
    static void ApplyTo(engine::Node& screen);
};

}  // namespace game
