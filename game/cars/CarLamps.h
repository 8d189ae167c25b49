#pragma once
// A group of a car's lamps: the lights and renderers beneath it go on and off together with the car's
// state, checked every physics step: night lamps with the head lights, brake lamps while braking (or the
// handbrake is pulled), reverse lamps in reverse. Indicators and plain groups are never switched here.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class ICarController;
}

namespace game {

class CarLight : public engine::Component {
  public:
    enum class Type {
        Nothing = 0,
        Night = 1,
        Brake = 2,
        Reverse = 4,
        LeftIndicator = 8,
        RightIndicator = 16
    };

    Type type = Type::Nothing;
    // What is switched: lamps (engine Light components) and renderers. When both are left empty they
    // are collected from this node and its descendants, inactive ones included, when the group starts.
    std::vector<engine::Handle<engine::Component>> lamps;
    std::vector<engine::Handle<engine::Component>> renderers;

    // Whether the group is lit for these inputs (the rule itself, for the controller's current state).
    static bool ShouldBeOn(Type type, const engine::ICarController& car);
    bool IsOn() const { return on_; }

    void OnStart() override;
    void OnFixedUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void Switch(bool on);
    engine::ICarController* car_ = nullptr;
    engine::Handle<engine::Component> carHandle_;
    bool on_ = false;
    bool applied_ = false;
};

}  // namespace game
