#pragma once
// Hands the trigger reports of its own node to whoever listens (a piston listens to its zone).

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace game {

class TriggerListener : public engine::Component {
  public:
    engine::Event<engine::Collider&> onEnter;
    engine::Event<engine::Collider&> onStay;
    engine::Event<engine::Collider&> onExit;

    void OnTriggerEnter(engine::Collider& other) override { onEnter.Invoke(other); }
    void OnTriggerStay(engine::Collider& other) override { onStay.Invoke(other); }
    void OnTriggerExit(engine::Collider& other) override { onExit.Invoke(other); }
};

}  // namespace game
