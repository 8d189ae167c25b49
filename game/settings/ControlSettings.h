#pragma once
// The player's driving-control choices, kept in the settings: how to steer ("Controls.Steering":
// buttons, wheel or tilt), auto-accelerate ("Controls.AutoAccelerate"), the left-handed mirror of the
// layout ("Controls.LeftHanded"), the size of the driving controls ("Controls.Scale", 0.8 to 1.6) and
// the controls the player moved in the layout editor ("Controls.Layout.<Orientation>.<Steering>").
// Every change is saved at once and announced through Changed(), so an open playing screen
// re-arranges itself straight away.

#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>

#include "engine/core/Event.h"

namespace game {

enum class SteeringMode { Buttons = 0, Wheel = 1, Tilt = 2 };

struct ControlSettings {
    static constexpr float kMinScale = 0.8f, kMaxScale = 1.6f, kScaleStep = 0.1f;
    static constexpr SteeringMode kModes[] = {SteeringMode::Buttons, SteeringMode::Wheel, SteeringMode::Tilt};

    static SteeringMode Steering();
    static void SetSteering(SteeringMode mode);
    static const char* NameOf(SteeringMode mode);  // "buttons", "wheel", "tilt"
    static std::optional<SteeringMode> ModeFromName(const std::string& name);

    static bool AutoAccelerate();
    static void SetAutoAccelerate(bool on);
    static bool LeftHanded();
    static void SetLeftHanded(bool on);
    static float Scale();
    // Clamped to 0.8-1.6.
    static void SetScale(float scale);
    // One size step up (+1) or down (-1).
    static void StepScale(int steps);
    // The size as shown: whole percent.
    static int ScalePercent();

    // Moved controls of one layout (each orientation and steering mode has its own): the centre of
    // each as a fraction of the screen's width and height, in the right-handed layout (the mirror
    // is applied on top). Controls not listed sit at their default place.
    using Positions = std::map<std::string, glm::vec2>;
    static Positions Layout(bool portrait, SteeringMode mode);
    static void SetLayout(bool portrait, SteeringMode mode, const Positions& positions);
    static void ResetLayout(bool portrait, SteeringMode mode);

    // Back to the defaults: buttons, no auto-accelerate, right-handed, size 1, every layout default.
    static void Reset();

    // The throttle the car gets: full while auto-accelerate is on and the brake is not pressed.
    static float Throttle(float pressed, float brake);

    static engine::Event<>& Changed();
};

}  // namespace game
