#pragma once
// A zone under the map (and at its edges) that sends whatever falls in back: a car to its last
// recorded position, the ball to its starting point.

#include "engine/scene/Component.h"

namespace game {

class Teleporter : public engine::Component {
  public:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
