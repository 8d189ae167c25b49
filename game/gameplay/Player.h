#pragma once
// A player in the playground or the garage: a realtime identity, display data, the running mission
// statistics, the car model and the car object built from it.

#include <functional>
#include <memory>

#include "engine/scene/Handle.h"
#include "game/cars/CarModel.h"
#include "game/gameplay/PlayerMeta.h"
#include "game/gameplay/PlayerStats.h"

namespace Dorvek::Network {
class NetPlayer;
}
namespace engine {
class Node;
}

namespace game {

class Car;
class Player;

// Where a player's car object comes from. The car assembly, the playground and the garage install
// these; until then a player simply has no car object.
struct PlayerCars {
    // Builds the player's car from its model under `parent` (replacing any old one); true when built.
    static std::function<bool(Player& player, engine::Node* parent)> create;
    // Deactivates, detaches and destroys the player's car object.
    static std::function<void(Player& player)> destroy;
    // Applies the model's customization and then its upgrades to the existing car object.
    static std::function<void(Player& player)> perform;
    // The Id of the player's car object, or -1 when it has none.
    static std::function<int(const Player& player)> carId;
    // Builds a remote player's car where the message says it is: InPlaying (12) or InGarage (11).
    static std::function<void(Player& player, int messageType)> build;

    static void ResetForTests();
};

class Player {
  public:
    // Realtime message types that carry a remote player's car description.
    static constexpr int InGarage = 11;
    static constexpr int InPlaying = 12;

    std::shared_ptr<Dorvek::Network::NetPlayer> net;
    PlayerMeta meta;
    PlayerStats stats;
    CarModelPtr carModel = std::make_shared<CarModel>();
    engine::Handle<Car> car;

    // False (and nothing built) for a player without a car model (id -1).
    bool CreateCar(engine::Node* parent);
    void DestroyCar();
    void PerformModelToCar();
    // For a remote player's car description: false for no model or the local player; true at once when
    // the car object already is that car; otherwise has it built where `messageType` says, true.
    bool ValidateCar(int messageType);
};

using PlayerPtr = std::shared_ptr<Player>;

}  // namespace game
