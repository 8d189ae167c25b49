#pragma once
// UiPlayingWheel: the on-screen steering wheel of the playing screen. It sits beside the wheel's
// InputScreenSteering and turns its angle into the car's steering (full lock at the wheel's largest
// angle; turning it clockwise steers right), and shows the turn by moving `knob` round the rim (the
// UI draws no rotated images).

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Node;
}
namespace Dorvek {
class InputScreenSteering;
}

namespace game {

class UiPlayingWheel : public engine::Component {
  public:
    engine::Handle<engine::Node> knob;
    float knobRadius = 80.0f;  // layout units from the wheel's centre

    // The steering -1..1 for a wheel at `angle` degrees (counter-clockwise positive) of `maxAngle`.
    static float SteerFor(float angle, float maxAngle);

    void OnUpdate() override;
    void OnDisable() override;
    // "knob" (path), "knobRadius".
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
