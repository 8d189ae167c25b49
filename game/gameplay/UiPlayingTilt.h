#pragma once
// UiPlayingTilt: tilt steering on the playing screen. While active (the tilt mode) it reads the
// device's tilt every frame (Dorvek::TiltInput) through a TiltFilter into the car's steering, and
// shows the filtered tilt on an optional `indicator` moved along its parent's width.

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "framework/input/TiltFilter.h"

namespace engine {
class Node;
}

namespace game {

class UiPlayingTilt : public engine::Component {
  public:
    Dorvek::TiltFilter filter;
    engine::Handle<engine::Node> indicator;
    float indicatorRange = 120.0f;  // layout units either side at full lock

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    // Runs one frame of `dt` seconds (tests).
    void Tick(float dt);
    // "indicator" (path), "indicatorRange", "deadZone", "limit", "smoothing" (degrees, seconds).
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
