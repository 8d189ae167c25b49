/*
 * Turns a press on the garage view into a choice of car and a held-finger flag. OnPointerDown
 * raises the static Active, finds a car by ray or takes the local one, and passes it to SelectCar,
 * which moves the orbit and tells the listeners. Releasing the pointer or disabling the component
 * lowers Active again.
 */
#include "game/garage/UiGarageCamera.h"

#include "engine/core/Log.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "framework/GameManager.h"
#include "game/cars/Car.h"
#include "game/garage/Garage.h"
#include "game/garage/GarageCameraOrbit.h"

namespace game {

DORVEK_COMPONENT(UiGarageCamera);

bool UiGarageCamera::Active = false;

void UiGarageCamera::OnPointerDown(engine::PointerEventData& data) {
    Active = true;
    Car* car = nullptr;
    if (CanSelectOthers) {
        engine::Camera* cam = engine::Camera::Main();
        if (!cam) return;
        const engine::Ray ray = cam->ScreenPointToRay(data.position);
        engine::RaycastHit hit;
        // Only the vehicle layer is tested, up to 50 units away. A miss keeps the present orbit
        // target, and Active is already set by then.
        if (!engine::Physics::Raycast(ray.origin, ray.direction, 50.0f, hit, 1u << engine::Layers::Vehicles))
            return;
        // The node that was hit may be a part of the car, so the Car is looked for upwards through
        // its parents.
        car = hit.node ? hit.node->GetComponentInParent<Car>() : nullptr;
    } else {
        car = Garage::LocalCar();
    }
    SelectCar(car);
}

void UiGarageCamera::SelectCar(Car* car) {
    if (!car) return;
    GarageCameraOrbit::Target() = car->GetNode().GetTransform().Position();
    Garage::SetCamera("Orbit");
    Garage::SetHeadLights(true);
    OnSelectCar.Invoke(car);
    if (car != Garage::LocalCar()) {
        // Choosing another player's car while already watching keeps the current state instead of
        // opening it a second time.
        auto* current = Dorvek::GameManager::CurrentState();
        if (!current || current->GetNode().Name() != "State_WatchOthers")
            Dorvek::GameManager::OpenState("State_WatchOthers", false);
    }
}

void UiGarageCamera::OnPointerUp(engine::PointerEventData&) {
    Active = false;
}

void UiGarageCamera::OnDrag(engine::PointerEventData&) {
    // Taking the drag keeps it from the panels behind; the orbit follows the pointer's position.
}

void UiGarageCamera::OnDisable() {
    Active = false;
}

void UiGarageCamera::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    CanSelectOthers = f.value("CanSelectOthers", CanSelectOthers);
}

}  // namespace game
