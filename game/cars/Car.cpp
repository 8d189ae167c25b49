/*
 * Ties a built car's parts together for the code that repaints, upgrades or resets it. On creation
 * it swaps the materials for its own copies, so later painting stays within this car. Controller
 * and pilot are looked up on demand and remembered. Changes to materials or customization raise
 * the parts version.
 */
#include "game/cars/Car.h"

#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/CarPilot.h"
#include "game/cars/CarUpgradeMapping.h"

namespace game {

DORVEK_COMPONENT(Car);

engine::ICarController* Car::Controller() {
    // The raw pointer is trusted only while the handle is still alive; once the component is gone,
    // the node is searched again. A car without a controller is searched on each call.
    if (controller_ && controllerHandle_) return controller_;
    controller_ = nullptr;
    if (auto* c = GetNode().GetComponent<engine::CarController>()) {
        controller_ = c;
        controllerHandle_ = engine::HandleOf<engine::Component>(c);
    }
    return controller_;
}

CarPilot* Car::Pilot() {
    // One search, found or not: a miss is remembered too, so the figure has to be in place before
    // the first call.
    if (!pilotLooked_) {
        pilotLooked_ = true;
        pilot_ = engine::HandleOf(GetNode().GetComponentInChildren<CarPilot>(true));
    }
    return pilot_.Get();
}

Car& Car::SetCostumization(const CarCustomization& customization) {
    for (ICarCustomization* part : GetNode().GetComponentsInChildren<ICarCustomization>(true))
        part->SetCostumization(customization);
    MarkPartsChanged();
    return *this;
}

Car& Car::SetUpgrades(const CarUpgrades& upgrades) {
    // The mapping depends on id_, so SetId must come first. Without a controller the upgrades are
    // dropped silently.
    if (auto* c = Controller()) CarUpgradeMapping::Apply(*c, id_, upgrades);
    return *this;
}

void Car::Teleport() {
    if (auto* c = Controller()) c->ResetToLastPosition();
}

void Car::AdoptMaterials(engine::Node& root) {
    for (auto* r : root.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        std::vector<std::shared_ptr<engine::Material>> mats = r->Materials();
        for (auto& m : mats) {
            if (!m) continue;
            // If two panels use paint A, the first stores the copy under A and the second finds it
            // there. The reference survives the insertion below because std::map does not move its
            // entries.
            auto& own = ownMaterials_[m.get()];
            if (!own) {
                own = m->Clone();
                // The copy stands for its source from now on, for parts added later too.
                ownMaterials_[own.get()] = own;
            }
            m = own;
        }
        r->SetMaterials(std::move(mats));
    }
    MarkPartsChanged();
}

void Car::OnCreate() {
    AdoptMaterials(GetNode());
}

}  // namespace game
