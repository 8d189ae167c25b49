#pragma once
// The customization side of one of the car controller's wheels: it holds the node under which the
// wheel model sits (the node the controller's wheel steers and spins) and builds the model named by
// the record's wheel id, replacing the old one only when the id changes.

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/cars/ICarCustomization.h"

namespace game {

class CarWheelMount : public engine::Component, public ICarCustomization, public ICarWheel {
  public:
    engine::Handle<engine::Node> holder;
    std::int32_t wheelId = -1;
    std::int32_t suspension = -1;

    // The pivot the tyre now hangs from (nullptr before a wheel model is set up).
    engine::Node* Pivot() const { return pivot_.Get(); }
    // True when this wheel sits on the right of the car (its local x above 0).
    bool IsRightSide() const;

    void SetCostumization(const CarCustomization& customization) override;
    void SetRotaryTire(engine::Node* tire) override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Handle<engine::Node> pivot_;
};

}  // namespace game
