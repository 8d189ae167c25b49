#pragma once
// Puts players' cars into the playground: builds a car from the player's model under the playground's
// cars parent and ties it to the player (CarOwner), so the mission objects credit the right player.

#include <memory>

namespace engine {
class CarController;
class Node;
}  // namespace engine

namespace game {

class Player;

struct PlaygroundCars {
    // Builds `player`'s car under the cars parent; nullptr (logged) when it cannot be built.
    static engine::CarController* Create(const std::shared_ptr<Player>& player);
    // Ties an existing car object to `player`.
    static void Adopt(const std::shared_ptr<Player>& player, engine::Node& car);
    // The car `player` drives in the playground, or nullptr.
    static engine::CarController* Of(const Player& player);
};

}  // namespace game
