#pragma once
// InputScreenJoystick: a virtual stick publishing into InputManager::JoystickLeft or JoystickRight.
// The node takes the presses (give it a raycast-target graphic over the touch area); `JoystickBase`
// and `Stick` are sibling images whose anchored positions (layout units) the control moves. The
// finger is followed frame by frame, so several sticks work under several thumbs at once.

#include <glm/glm.hpp>
#include <optional>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/ui/PointerEvents.h"
#include "framework/input/InputManager.h"

namespace engine {
class Graphic;
class RectTransform;
}  // namespace engine

namespace Dorvek {

class InputScreenJoystick : public engine::Component,
                            public engine::IPointerDownHandler,
                            public engine::IPointerUpHandler,
                            public engine::IDragHandler {
  public:
    enum class JoystickHand { Left = 0, Right = 1 };
    enum class Shape { Circle = 0, Square = 1 };
    enum ControlMovementDirection { Horizontal = 1, Vertical = 2, Both = 3 };

    JoystickHand hand = JoystickHand::Left;
    float MovementRange = 50.0f;
    Shape shape = Shape::Circle;
    bool HideOnRelease = false;
    bool MoveBase = true;
    bool SnapsToFinger = true;
    bool persistent = false;
    int JoystickMoveAxis = Both;

    InputManager::Joystick& joystick() const { return *joystick_; }
    void SetImages(engine::Graphic* joystickBase, engine::Graphic* stick);
    // The stick's and the base's anchored positions and the current centre of the stick's travel.
    glm::vec2 StickPosition() const;
    glm::vec2 BasePosition() const;

    // The steps of the control, in the stick's layout units; pointer events call them with the finger.
    void Press(glm::vec2 fingerLocal);
    void DragTo(glm::vec2 fingerLocal);
    void Release();

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnCreate() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnDisable() override;
    // "hand" (Left/Right or 0/1), "MovementRange", "shape" (Circle/Square or 0/1), "HideOnRelease",
    // "MoveBase", "SnapsToFinger", "persistent", "JoystickMoveAxis" (1, 2, 3 or Horizontal/Vertical/Both),
    // "JoystickBase", "Stick" (paths to the images).
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void Remember();
    void ShowImages(bool on);
    // The finger in the stick's anchored-position space.
    std::optional<glm::vec2> FingerLocal(glm::vec2 screenPixels) const;
    engine::RectTransform* StickRect() const;
    engine::RectTransform* BaseRect() const;

    InputManager::Joystick* joystick_ = &InputManager::JoystickLeft;
    engine::Handle<engine::Graphic> base_, stick_;
    glm::vec2 initialStickPosition_{0.0f};
    glm::vec2 intermediateStickPosition_{0.0f};
    glm::vec2 initialBasePosition_{0.0f};
    float oneOverMovementRange_ = 1.0f / 50.0f;
    int pointer_ = 0;
    bool pressed_ = false;
    std::optional<glm::vec2> lastFinger_;
    glm::vec2 anchorOffset_{0.0f};
};

}  // namespace Dorvek
