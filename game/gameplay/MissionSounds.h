#pragma once
// The playground's mission announcements: the football whistle at kick-off and the end, and a fanfare
// for the local player when a competition they scored in ends (a special one for first place).

#include "engine/scene/Component.h"

namespace game {

class GameMission;

class MissionSounds : public engine::Component {
  public:
    void OnMissionChanged(const GameMission& next);
    void OnEnable() override;

  private:
    bool subscribed_ = false;
};

}  // namespace game
