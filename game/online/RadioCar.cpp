/*
 * Keeps a per-space list of the cars that carry network behaviour and links each one to its owner.
 * OnCreate adds the car and looks up its controller and body, SetOwner then decides who steers,
 * and OnDestroy takes the car off the list that All and Of read.
 */
#include "game/online/RadioCar.h"

#include "engine/core/Space.h"
#include "engine/scene/Node.h"
#include "framework/network/NetPlayer.h"

namespace game {

namespace {
// The cars of the current space's playground.
std::vector<RadioCar*>& Live() {
    // A type local to this function is the key, so no other code can reach the same list by
    // accident.
    struct Enabled : std::vector<RadioCar*> {};
    return engine::Space::Current().Local<Enabled>();
}
}  // namespace

const std::vector<RadioCar*>& RadioCar::All() {
    return Live();
}

RadioCar* RadioCar::Of(const Player& player) {
    for (RadioCar* car : Live())
        if (car->Owner().get() == &player) return car;
    return nullptr;
}

void RadioCar::OnDestroy() {
    std::erase(Live(), this);
}

void RadioCar::OnCreate() {
    Live().push_back(this);
    controller_ = engine::HandleOf(GetNode().GetComponent<engine::CarController>());
    rigidBody_ = engine::HandleOf(GetNode().GetComponent<engine::RigidBody>());
}

engine::ICarController* RadioCar::Controller() const {
    return controller_.Get();
}

engine::RigidBody* RadioCar::Body() const {
    return rigidBody_.Get();
}

bool RadioCar::OwnerIsRemote() const {
    PlayerPtr owner = Owner();
    return owner && owner->net && owner->net->IsOther();
}

// The owner is stored first because OwnerIsRemote reads it back. With no network player the suffix
// is -1; a car "Car" of player 3 becomes "Car_3".
void RadioCar::SetOwner(const PlayerPtr& owner) {
    owner_ = owner;
    if (engine::ICarController* controller = Controller()) controller->SetExternalController(OwnerIsRemote());
    const int index = owner && owner->net ? owner->net->Id() : -1;
    GetNode().SetName(GetNode().Name() + "_" + std::to_string(index));
}

}  // namespace game
