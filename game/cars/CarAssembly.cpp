/*
 * Builds, removes and repaints a player's car through the Factory. The player's `car` handle is
 * the link between the calls: Create sets it, Destroy clears it, and the others do nothing, or
 * give -1, when it is empty.
 */
#include "game/cars/CarAssembly.h"

#include "engine/scene/Node.h"
#include "game/cars/Car.h"
#include "game/cars/Factory.h"
#include "game/session/PlayInfo.h"
#include "game/session/Player.h"

namespace game {

namespace {

// The shared handle of `player` when the session lists it (the car keeps its owner weakly).
PlayerPtr SharedOf(Player& player) {
    // Compared by address; an unlisted player gives a null handle, and its car then has no owner.
    if (PlayInfo::player.get() == &player) return PlayInfo::player;
    for (const PlayerPtr& p : PlayInfo::players)
        if (p.get() == &player) return p;
    return nullptr;
}

}  // namespace

bool CarAssembly::Create(Player& player, engine::Node* parent) {
    // Checked before Destroy, so a player without a valid model keeps the present car. If the
    // Factory fails further down, the old car is already gone.
    if (!player.carModel || player.carModel->id < 0) return false;
    Destroy(player);
    Car* car = Factory::Cars::Create(*player.carModel, parent);
    if (!car) return false;
    car->SetOwner(SharedOf(player));
    player.car = engine::HandleOf(car);
    return true;
}

void CarAssembly::Destroy(Player& player) {
    Car* car = player.car.Get();
    if (!car) return;
    engine::Node& node = car->GetNode();
    // Switched off and detached first, so the old car is out of the scene whenever its destruction
    // takes effect.
    node.SetActive(false);
    node.SetParent(nullptr, false);
    engine::Destroy(&node);
    player.car = {};
}

void CarAssembly::PerformModelToCar(Player& player) {
    Car* car = player.car.Get();
    if (!car || !player.carModel) return;
    car->SetCostumization(player.carModel->customization).SetUpgrades(player.carModel->upgrades);
}

int CarAssembly::CarId(const Player& player) const {
    const Car* car = player.car.Get();
    return car ? car->Id() : -1;
}

}  // namespace game
