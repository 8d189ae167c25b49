#pragma once
// The root component of a built car. The Factory sets its Id; the play session sets its Owner. It finds
// its controller and driver figure once, repaints every part from a customization record and hands
// upgrade levels to the controller.
//
// Materials: at creation the car takes its own copy of each material its parts use, one copy per
// source material, shared by all its parts (the body and every panel share one paint), so painting
// one car never touches another and the parts of one car can be drawn together.

#include <map>
#include <memory>

#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/cars/ICarCustomization.h"
#include "game/records/CarCustomization.h"
#include "game/records/CarUpgrades.h"

namespace engine {
class ICarController;
}

namespace game {

class CarPilot;
class Player;

class Car : public engine::Component, public ITeleporter {
  public:
    int Id() const { return id_; }
    void SetId(int id) { id_ = id; }
    std::shared_ptr<Player> Owner() const { return owner_.lock(); }
    void SetOwner(const std::shared_ptr<Player>& owner) { owner_ = owner; }

    // Found on the car's node the first time it is read; nullptr when the car has none.
    engine::ICarController* Controller();
    // Found among the descendants (inactive ones too) the first time it is read.
    CarPilot* Pilot();

    // Every ICarCustomization below the car, inactive ones included, in hierarchy order.
    Car& SetCostumization(const CarCustomization& customization);
    Car& SetUpgrades(const CarUpgrades& upgrades);
    // Back to the last reset point (through the controller).
    void Teleport() override;

    // Gives every renderer under `root` the car's own copies of its materials.
    void AdoptMaterials(engine::Node& root);
    // Raised after a customization or a change of parts, so drawing batches rebuild.
    std::uint64_t PartsVersion() const { return partsVersion_; }
    void MarkPartsChanged() { ++partsVersion_; }

    void OnCreate() override;

  private:
    int id_ = -1;
    std::weak_ptr<Player> owner_;
    engine::ICarController* controller_ = nullptr;
    engine::Handle<engine::Component> controllerHandle_;
    engine::Handle<CarPilot> pilot_;
    bool pilotLooked_ = false;
    std::map<const engine::Material*, std::shared_ptr<engine::Material>> ownMaterials_;
    std::uint64_t partsVersion_ = 1;
};

}  // namespace game
