#pragma once
// A car-sized basket's trigger: every entry of a car counts one basket for its driver.

#include "engine/scene/Component.h"

namespace game {

class MissionBasket : public engine::Component {
  public:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
