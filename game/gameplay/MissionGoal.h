#pragma once
// A football goal's trigger: a ball with an owner that enters it scores one goal for that player, and
// the particles placed below the goal burst out.

#include "engine/scene/Component.h"

namespace game {

class MissionGoal : public engine::Component {
  public:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
