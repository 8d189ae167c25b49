#pragma once
// A player in the playground or the garage: a realtime identity, display data, the running mission
// statistics, the car model and the car object built from it.

#include <memory>

#include "engine/scene/Handle.h"
#include "game/records/CarModel.h"
#include "game/records/PlayerStats.h"
#include "game/session/PlayerMeta.h"

namespace Dorvek::Network {
class NetPlayer;
}
namespace engine {
class Node;
}

namespace game {

class Car;
class Player;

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

    // The car's life goes through the active play session (PlaySession), which logs an error when
    // there is none. False (and nothing built) for a player without a car model (id -1).
    bool CreateCar(engine::Node* parent);
    void DestroyCar();
    void PerformModelToCar();
    // For a remote player's car description: false for no model or the local player; true at once when
    // the car object already is that car; otherwise has it built where `messageType` says, true.
    bool ValidateCar(int messageType);
};

using PlayerPtr = std::shared_ptr<Player>;

}  // namespace game
