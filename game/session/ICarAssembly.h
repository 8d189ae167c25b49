#pragma once
// How a player's car object is built from its model and kept in step with it. The car assembly
// implements this; the game plugs it into the session at start-up (PlaySession::SetCarAssembly).

namespace engine {
class Node;
}

namespace game {

class Player;

class ICarAssembly {
  public:
    virtual ~ICarAssembly() = default;
    // Builds the car of `player.carModel` under `parent` (Factory::Cars::Create), stores it in
    // `player.car` with `player` as its owner; false when nothing could be built. The session then
    // attaches the car's realtime behaviour.
    virtual bool Create(Player& player, engine::Node* parent) = 0;
    // Deactivates, detaches and destroys `player.car` when there is one.
    virtual void Destroy(Player& player) = 0;
    // Applies the model's customization and then its upgrades to the existing car object.
    virtual void PerformModelToCar(Player& player) = 0;
    // The Id of the player's car object, -1 when it has none.
    virtual int CarId(const Player& player) const = 0;
};

}  // namespace game
