#pragma once
// The wheel model's own component (on the root of every "Game/Wheels/" asset): `tire` is the part that
// spins, `ring` the rim renderer painted in the rim colour (a wheel may have none). A car's wheel mount
// places the model under its holder and calls Setup, which turns the tyre into a rotary part.

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/cars/ICarCustomization.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class CarWheel : public engine::Component, public ICarCustomization {
  public:
    // Prefix of the pivot node that SetRotaryTire puts above the tyre.
    static constexpr const char* PivotPrefix = "Pivot_";

    engine::Handle<engine::Node> tire;
    engine::Handle<engine::MeshRenderer> ring;
    std::int32_t rimColorId = -1;

    // Called by the mount that holds this model: the tyre spins about its visual centre from now on.
    void Setup(ICarWheel& wheel);
    void SetCostumization(const CarCustomization& customization) override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
