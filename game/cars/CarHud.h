#pragma once
// The name plate over a remote player's car: it stands where the car is, turns with the camera's
// heading (never tilting), hangs on a leg down to the car and grows with distance by the Factory's
// curves, so a far car's name stays readable. It shows the owner's name shaped for Persian display and
// follows renames; it goes away with its car or its owner.

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class TextMesh;
}

namespace game {

class Car;
class Player;

class CarHud : public engine::Component {
  public:
    engine::Handle<engine::Node> leg;  // a quad stretched from the plate down to the car
    engine::Handle<engine::TextMesh> displayName;
    float heightBase = -3.0f;
    engine::Handle<Car> car;
    std::weak_ptr<Player> owner;
    std::string prevName;

    // Follows `player` and its car from now on; returns this plate.
    CarHud* Setup(const std::shared_ptr<Player>& player);

    // The leg's size for a car `distance` from the camera standing `heightAboveLocal` above the local
    // player's car: (width, height).
    glm::vec2 LegSize(float distance, float heightAboveLocal) const;

    void OnLateUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    bool hadCar_ = false;
};

}  // namespace game
