/*
 * Finds which player a car belongs to by climbing from a node to its CarOwner and locking the weak
 * owner reference there, and lends the same lookup to LocalCarDuties during static initialisation.
 */
#include "game/gameplay/CarOwner.h"

#include "engine/physics/Collider.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/LocalCarDuties.h"
#include "game/gameplay/PlaygroundCars.h"
#include "game/gameplay/SpawnPointGhost.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(CarOwner);

namespace {
// The local car's duties credit the car's owner; they sit below the playground that ties the two.
[[maybe_unused]] const bool ownerLookupInstalled = [] {
    // Hands out the shared pointer, so the caller keeps the player alive while using it.
    LocalCarDuties::ownerOf = [](const engine::Node& node) -> std::shared_ptr<Player> {
        CarOwner* car = CarOwner::Of(node);
        return car != nullptr ? car->owner.lock() : nullptr;
    };
    return true;
}();
}  // namespace

CarOwner* CarOwner::Of(const engine::Node& node) {
    return const_cast<engine::Node&>(node).GetComponentInParent<CarOwner>();
}

// The lock ends on return: the raw pointer lasts only as long as something else holds the player,
// so don't store it.
Player* CarOwner::OwnerOf(const engine::Node& node) {
    CarOwner* car = Of(node);
    if (car == nullptr) return nullptr;
    auto player = car->owner.lock();
    return player.get();
}

Player* CarOwner::OwnerOf(const engine::Collider& collider) {
    return OwnerOf(collider.GetNode());
}

// The local player matches by pointer, car or no car; another player needs a car that is driven
// here.
bool CarOwner::IsLocal(const Player* player) {
    if (player == nullptr) return false;
    if (player == PlayInfo::player.get()) return true;
    const engine::CarController* car = PlaygroundCars::Of(*player);
    return car != nullptr && car->IsLocallyDriven();
}

engine::CarController* CarOwner::Controller() const {
    return GetNode().GetComponent<engine::CarController>();
}

void CarOwner::Teleport() {
    if (auto* controller = Controller()) {
        controller->ResetToLastPosition();
        SpawnPointGhost::Start(GetNode());
    }
}

}  // namespace game
