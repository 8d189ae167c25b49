/*
 * Turns a factory car into a display-only copy and moves it along a recorded run. Create builds
 * the car, hands it to MakeGhost, and only then adds this component and gives it the record. After
 * that, Play and OnUpdate change seconds_ and go through Place, which asks PoseAt for the pose at
 * that time. PoseAt depends on nothing but its arguments, so the time may jump in either
 * direction.
 */
#include "game/gameplay/GhostCar.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarEngineSound.h"
#include "engine/vehicle/VehicleWheel.h"
#include "game/cars/Car.h"
#include "game/cars/CarMissions.h"
#include "game/cars/Factory.h"
#include "game/cars/LocalCarDuties.h"
#include "game/gameplay/SeeThrough.h"

namespace game {

namespace {

glm::vec3 Vec(const std::array<float, 3>& p) {
    return {p[0], p[1], p[2]};
}
glm::quat Quat(const std::array<float, 4>& q) {
    // The record stores x, y, z, w while this glm constructor takes w first. Normalizing gives
    // slerp the unit quaternions it expects.
    return glm::normalize(glm::quat(q[3], q[0], q[1], q[2]));
}

template <typename T>
void SwitchOff(engine::Node& car) {
    for (T* c : car.GetComponentsInChildren<T>(true)) c->SetEnabled(false);
}

}  // namespace

GhostCar::Pose GhostCar::PoseAt(const dorvek::ghost::Record& record, double seconds) {
    const auto& s = record.samples;
    if (s.empty()) return {};
    // Negative times are held at the first sample, which also keeps the cast to an unsigned index
    // valid.
    const double at = std::max(0.0, seconds) * dorvek::ghost::kSamplesPerSecond;
    const auto i = static_cast<std::size_t>(at);
    // The last sample has no successor to blend with, so from there on its pose is held; a record
    // of one sample ends here too.
    if (i + 1 >= s.size()) return {Vec(s.back().position), Quat(s.back().rotation)};
    // At 15 samples a second, 0.5 s gives at = 7.5: i is 7 and t is 0.5, halfway between samples 7
    // and 8.
    const float t = static_cast<float>(at - static_cast<double>(i));
    return {glm::mix(Vec(s[i].position), Vec(s[i + 1].position), t),
            glm::slerp(Quat(s[i].rotation), Quat(s[i + 1].rotation), t)};
}

void GhostCar::MakeGhost(engine::Node& car) {
    // Switched off rather than removed: the car's own parts keep their handles to one another.
    SwitchOff<engine::CarController>(car);
    SwitchOff<engine::VehicleWheel>(car);
    SwitchOff<engine::CarEngineSound>(car);
    SwitchOff<engine::AudioSource>(car);
    SwitchOff<LocalCarDuties>(car);
    SwitchOff<CarMissions>(car);
    SwitchOff<engine::ConfigurableJoint>(car);
    SwitchOff<engine::Collider>(car);
    SwitchOff<engine::RigidBody>(car);
    for (auto* r : car.GetComponentsInChildren<engine::MeshRenderer>(true))
        r->SetMaterials(SeeThroughMaterials(r->Materials(), kAlpha));
}

GhostCar* GhostCar::Create(const dorvek::ghost::Record& record, engine::Node* parent) {
    // Without samples PoseAt would return the default pose, and the ghost would stand at the
    // origin.
    if (record.samples.empty()) return nullptr;
    Car* car = Factory::Cars::Create(record.carId, parent);
    if (car == nullptr) {
        engine::Log::Error("[Ghost] the factory could not build car " + std::to_string(record.carId));
        return nullptr;
    }
    engine::Node& node = car->GetNode();
    node.SetName("Ghost_" + node.Name());
    MakeGhost(node);
    auto* ghost = node.AddComponent<GhostCar>();
    ghost->record_ = record;
    ghost->Place();
    return ghost;
}

void GhostCar::Place() {
    const Pose p = PoseAt(record_, seconds_);
    GetTransform().SetPositionAndRotation(p.position, p.rotation);
}

void GhostCar::OnUpdate() {
    if (!playing_) return;
    // The time keeps growing past the end of the record; PoseAt then holds the last pose.
    seconds_ += engine::Time::DeltaTime();
    Place();
}

}  // namespace game
