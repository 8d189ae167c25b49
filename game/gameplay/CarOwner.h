#pragma once
// Ties a car object in the playground to the player who drives it, so mission objects that a car
// touches know whom to credit. Sits on the car's root node beside its controller; a teleport zone sends
// the car back to its last recorded position through it.

#include <memory>

#include "engine/scene/Component.h"
#include "game/session/ITeleporter.h"

namespace engine {
class CarController;
class Collider;
class Node;
}  // namespace engine

namespace game {

class Player;

class CarOwner : public engine::Component, public ITeleporter {
  public:
    std::weak_ptr<Player> owner;

    // The player whose car `node` belongs to (walking up from it), or nullptr for anything else.
    static Player* OwnerOf(const engine::Node& node);
    static Player* OwnerOf(const engine::Collider& collider);
    // The car (its owner component) that `node` belongs to, or nullptr.
    static CarOwner* Of(const engine::Node& node);
    // The local player, or another player whose car this process drives (a bot of the bot host's
    // room: steered here, not from the network).
    static bool IsLocal(const Player* player);

    engine::CarController* Controller() const;
    void Teleport() override;
};

}  // namespace game
