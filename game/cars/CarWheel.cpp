/*
 * Recolours a wheel model's rim and hands its tyre to the mount that will spin it, using part
 * handles resolved once the template is linked.
 */
#include "game/cars/CarWheel.h"

#include "engine/assets/Template.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/cars/Factory.h"

namespace game {

DORVEK_COMPONENT(CarWheel);

void CarWheel::Setup(ICarWheel& wheel) {
    wheel.SetRotaryTire(tire.Get());
}

void CarWheel::SetCostumization(const CarCustomization& c) {
    if (rimColorId == c.rimColorId) return;
    rimColorId = c.rimColorId;
    if (auto* r = ring.Get())
        if (auto m = r->GetMaterial(0)) Factory::Materials::SetRim(c.rimColorId, *m);
}

void CarWheel::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string tirePath = f.value("tire", std::string());
    const std::string ringPath = f.value("ring", std::string());
    // Paths are captured by value because the locals are gone when this runs; the linker, held by
    // reference, must outlive the deferred call.
    linker.Defer([this, tirePath, ringPath, &linker] {
        tire = linker.NodeAt(tirePath);
        ring = linker.ComponentAt<engine::MeshRenderer>(ringPath);
    });
}

}  // namespace game
