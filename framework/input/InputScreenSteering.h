#pragma once
// InputScreenSteering: an on-screen steering wheel publishing into InputManager::Steering. Turning
// the finger around the control's pivot turns the wheel (clockwise as the player sees it is
// positive in the registry and turns the graphic clockwise); the graphic follows its target angle
// at `steeringSpeed` degrees a second and returns to 0 after release.

#include <glm/glm.hpp>
#include <optional>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/ui/PointerEvents.h"
#include "framework/input/InputManager.h"

namespace engine {
class Node;
}

namespace Dorvek {

class InputScreenSteering : public engine::Component,
                            public engine::IPointerDownHandler,
                            public engine::IPointerUpHandler,
                            public engine::IDragHandler {
  public:
    float steeringSpeed = 10.0f;     // degrees per second
    float maxSteeringAngle = 70.0f;  // degrees

    float CurrentAngle() const { return currentAngle_; }
    float SteeringAngle() const { return steeringAngle_; }
    void SetSteeringTransform(engine::Node* wheel) { steeringTransform_ = engine::HandleOf(wheel); }
    // The signed angle in degrees from the direction of `from` to that of `to` (both relative to the
    // centre), positive clockwise; 0 when either is at the centre.
    static float SignedClockwiseAngle(glm::vec2 from, glm::vec2 to);

    // The control's steps with points relative to its pivot (layout units).
    void Press(glm::vec2 local);
    void DragTo(glm::vec2 local);
    void Release();

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnDisable() override;
    // "steeringTransform" (path), "steeringSpeed", "maxSteeringAngle".
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    std::optional<glm::vec2> Local(glm::vec2 screenPixels) const;

    engine::Handle<engine::Node> steeringTransform_;
    glm::vec2 lastPoint_{0.0f};
    float currentAngle_ = 0.0f;
    float steeringAngle_ = 0.0f;
    int pointer_ = 0;
    bool pressed_ = false;
    std::optional<glm::vec2> lastScreen_;
};

}  // namespace Dorvek
