/*
 * Passes pointer events on to the static fields of engine::ChaseCamera::OrbitInput, which all
 * instances therefore share. A press raises Active and clears Delta, and drags add to Delta until
 * a release, the end of the drag or disabling clears it.
 */
#include "game/garage/UiChaseCameraOrbit.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/ChaseCamera.h"
#include "game/garage/GarageCameraOrbit.h"

namespace game {

DORVEK_COMPONENT(UiChaseCameraOrbit);

using Orbit = engine::ChaseCamera::OrbitInput;

bool UiChaseCameraOrbit::Active() {
    return Orbit::Active;
}
glm::vec2 UiChaseCameraOrbit::Delta() {
    return Orbit::Delta;
}

void UiChaseCameraOrbit::OnPointerDown(engine::PointerEventData&) {
    Orbit::Active = true;
    Orbit::Delta = glm::vec2(0.0f);
}

void UiChaseCameraOrbit::OnPointerUp(engine::PointerEventData&) {
    Orbit::Active = false;
    Orbit::Delta = glm::vec2(0.0f);
}

// A drag of 80 pixels at 160 dpi adds 0.25.
void UiChaseCameraOrbit::OnDrag(engine::PointerEventData& data) {
    // Summed until the camera takes it: several drag events in one frame all count, and none
    // counts twice.
    Orbit::Delta += data.delta * 0.5f / GarageCameraOrbit::ScreenDpi();
}

void UiChaseCameraOrbit::OnEndDrag(engine::PointerEventData&) {
    Orbit::Delta = glm::vec2(0.0f);
}

// Ends the press here as well, so a surface switched off under a finger does not leave Active set.
void UiChaseCameraOrbit::OnDisable() {
    Orbit::Active = false;
    Orbit::Delta = glm::vec2(0.0f);
}

}  // namespace game
