/*
 * Drives a group of lights and renderers from the state of the car above it in the node tree.
 * OnStart finds the car, fills the group if nothing was assigned and applies the first state;
 * OnFixedUpdate then asks ShouldBeOn again and calls Switch when the answer differs from the last
 * one applied. Without a car the group is left as it is.
 */
#include "game/cars/CarLamps.h"

#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"

namespace game {

DORVEK_COMPONENT(CarLight);

// A pure rule with no memory, so start-up and the physics step cannot disagree. Indicators and
// unknown values fall to the default and count as off.
bool CarLight::ShouldBeOn(Type type, const engine::ICarController& car) {
    switch (type) {
        case Type::Night:
            return car.HeadLight();
        case Type::Brake:
            // Pedal and handbrake each light the lamps alone from 0.1 up; 0.05 on both stays dark,
            // since they are not added.
            return car.Brake() >= 0.1f || car.HandBrake() >= 0.1f;
        case Type::Reverse:
            return car.MovingDirection() == -1;
        default:
            return false;
    }
}

void CarLight::OnStart() {
    if (auto* c = GetNode().GetComponentInParent<engine::CarController>()) {
        car_ = c;
        // The raw pointer gives access to the controller interface, while the handle tells later
        // whether that component still exists. Both are set together.
        carHandle_ = engine::HandleOf<engine::Component>(c);
    }
    // One filled list is enough to stop the collection: a group given only lamps does not pick up
    // renderers by itself.
    if (lamps.empty() && renderers.empty()) {
        for (auto* l : GetNode().GetComponentsInChildren<engine::Light>(true))
            lamps.push_back(engine::HandleOf<engine::Component>(l));
        for (auto* r : GetNode().GetComponentsInChildren<engine::MeshRenderer>(true))
            renderers.push_back(engine::HandleOf<engine::Component>(r));
    }
    // Lamps show their state from the first frame, not only from the first physics step.
    if (car_ && (type == Type::Night || type == Type::Brake || type == Type::Reverse))
        Switch(ShouldBeOn(type, *car_));
}

void CarLight::Switch(bool on) {
    on_ = on;
    // Records that the state has really been pushed out. on_ starts false, so without this flag a
    // first wanted state of off would look already applied.
    applied_ = true;
    for (auto& l : lamps)
        if (auto* c = l.Get()) c->SetEnabled(on);
    for (auto& r : renderers)
        if (auto* c = r.Get()) c->SetEnabled(on);
}

void CarLight::OnFixedUpdate() {
    if (type != Type::Night && type != Type::Brake && type != Type::Reverse) return;
    // The handle is tested before car_ is used, because the raw pointer would dangle once the car
    // is destroyed.
    if (!car_ || !carHandle_) return;
    bool on = ShouldBeOn(type, *car_);
    if (on != on_ || !applied_) Switch(on);
}

void CarLight::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    // "type" names the component in a template; the lamp group's type has its own key.
    if (f.contains("lightType")) {
        const auto& t = f["lightType"];
        if (t.is_number_integer()) {
            // The number is taken as the enum value and compared whole, not as a bit mask: 3 is
            // neither Night nor Brake and leaves the group unswitched.
            type = static_cast<Type>(t.get<int>());
        } else if (t.is_string()) {
            std::string s = t.get<std::string>();
            type = s == "Night"            ? Type::Night
                   : s == "Brake"          ? Type::Brake
                   : s == "Reverse"        ? Type::Reverse
                   : s == "LeftIndicator"  ? Type::LeftIndicator
                   : s == "RightIndicator" ? Type::RightIndicator
                                           : Type::Nothing;
        }
    }
}

}  // namespace game
