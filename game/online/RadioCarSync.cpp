/*
 * Gives a freshly built car the sending or the receiving behaviour, depending on whose it is. The
 * player's shared record is looked up first, then the matching component is added and told its
 * owner.
 */
#include "game/online/RadioCarSync.h"

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "framework/network/NetPlayer.h"
#include "game/cars/Car.h"
#include "game/cars/Factory.h"
#include "game/online/RadioCar_Mine.h"
#include "game/online/RadioCar_Other.h"
#include "game/session/PlayInfo.h"

namespace game {

namespace {

// The shared record of `player` (the synchronisers keep their owner weakly).
PlayerPtr Shared(Player& player) {
    // Compares addresses, since a weak owner can only be made from the list's own shared pointer.
    for (const PlayerPtr& p : PlayInfo::players)
        if (p.get() == &player) return p;
    return nullptr;
}

}  // namespace

void RadioCarSync::AttachCarBehaviour(Player& player) {
    Car* car = player.car.Get();
    if (car == nullptr) return;
    PlayerPtr owner = Shared(player);
    if (!owner) {
        engine::Log::Warning("[RadioCarSync] A car was built for a player outside the room's list");
        return;
    }
    engine::Node& node = car->GetNode();
    const bool remote = owner != PlayInfo::player && owner->net && owner->net->IsOther();
    if (remote) {
        // A car that already has its component is left alone, so a repeated call adds neither a
        // second receiver nor a second name plate.
        if (node.GetComponent<RadioCar_Other>() != nullptr) return;
        node.AddComponent<RadioCar_Other>()->SetOwner(owner);
        Factory::Hud::Create(owner);
    } else {
        if (node.GetComponent<RadioCar_Mine>() != nullptr) return;
        node.AddComponent<RadioCar_Mine>()->SetOwner(owner);
    }
}

}  // namespace game
