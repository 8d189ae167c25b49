#pragma once
// DesktopControls: the keyboard (bound through KeyBindings) and game controllers publish into the same
// InputManager entries as the on-screen controls, so everything that reads the registry drives with
// them. Entries it pressed are released by it only, so a finger on a screen control is not undone.
//   Accelerate: Accelerate keys, right trigger      JoystickLeft: x = steering, y = drive (-1 reverse)
//   Break: Brake keys (Space), pad X                 Steering: totalAngle = steering x 70 degrees
//   Boost: Nitro keys (Shift), pad A                 Left / Right: steering held past half way
//   Camera: C, pad Y      Horn: H, left shoulder     (Escape, pad B and Start are the back key)
// One persistent "DesktopControls" object is created at start-up.

#include <array>

#include "engine/scene/Component.h"
#include "framework/input/InputManager.h"

namespace Dorvek {

class DesktopControls : public engine::Component {
  public:
    static constexpr float kSteeringDegrees = 70.0f;

    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnDisable() override;

    // Creates the persistent object (start-up).
    static void CreateObject();

  private:
    enum Entry { Accelerate, Break, Boost, Camera, Horn, Left, Right, JoystickLeft, Steering, kEntries };
    InputManager::Button& Target(int entry) const;
    void Publish(int entry, bool pressed);

    std::array<bool, kEntries> ours_{};
    std::array<bool, kEntries> touched_{};
};

}  // namespace Dorvek
