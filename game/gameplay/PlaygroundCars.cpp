/*
 * Gives players cars under the playground's cars parent and records the owner on each car's node,
 * which is how a player's car is found again. Create builds a car and then calls Adopt; Of
 * searches the parent's children for that record.
 */
#include "game/gameplay/PlaygroundCars.h"

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/LocalCarDuties.h"
#include "game/gameplay/CarOwner.h"
#include "game/gameplay/Playground.h"
#include "game/session/Player.h"

namespace game {

void PlaygroundCars::Adopt(const std::shared_ptr<Player>& player, engine::Node& car) {
    auto* owner = car.GetComponent<CarOwner>();
    if (owner == nullptr) owner = car.AddComponent<CarOwner>();
    owner->owner = player;
}

engine::CarController* PlaygroundCars::Of(const Player& player) {
    Playground* p = Playground::instance();
    engine::Node* parent = p ? p->carsParent.Get() : nullptr;
    if (parent == nullptr) return nullptr;
    for (const auto& child : parent->Children()) {
        auto* owner = child->GetComponent<CarOwner>();
        // lock() yields null for an owner that no longer exists, which cannot equal &player. Cars
        // marked destroyed but still listed are passed over.
        if (owner != nullptr && !child->IsDestroyed() && owner->owner.lock().get() == &player)
            return owner->Controller();
    }
    return nullptr;
}

engine::CarController* PlaygroundCars::Create(const std::shared_ptr<Player>& player) {
    Playground* p = Playground::instance();
    engine::Node* parent = p ? p->carsParent.Get() : nullptr;
    if (parent == nullptr || !player) {
        engine::Log::Error("[Playground] no playground to put a car in");
        return nullptr;
    }
    const std::size_t before = parent->ChildCount();
    engine::CarController* car = nullptr;
    // CreateCar returns no pointer, so the new car is recognised by the child count: with 2
    // children before, there must be at least 3 now, and the last one is taken.
    if (player->CreateCar(parent) && parent->ChildCount() > before) {
        car = parent->Child(parent->ChildCount() - 1)->GetComponent<engine::CarController>();
    } else {
        // Without the car factory (tools, tests) the physics test car stands in.
        car = engine::CarBuilder::Build("Car", parent, glm::vec3(0.0f, 0.5f, 0.0f));
        car->GetNode().AddComponent<LocalCarDuties>();
    }
    if (car == nullptr) {
        engine::Log::Error("[Playground] the car of " + player->meta.Name() + " has no controller");
        return nullptr;
    }
    Adopt(player, car->GetNode());
    return car;
}

}  // namespace game
