#pragma once
// The playground's mission announcements: the football whistle at kick-off and the end, and a fanfare
// for the local player when a competition they scored in ends (a special one for first place), from
// the factory's lists; and, from this component's own clips, the count-down of the last three seconds
// before a competition starts and the chime of a checkpoint the local player passes.

#include <string>

#include "engine/scene/Component.h"

namespace game {

class GameMission;

class MissionSounds : public engine::Component {
  public:
    static constexpr int CountdownSeconds = 3;
    std::string countdown;
    std::string checkpoint;

    void OnMissionChanged(const GameMission& next);
    // The local player passed a checkpoint of the running competition.
    static void CheckpointPassed();

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    // "countdown", "checkpoint": clip paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    bool subscribed_ = false;
    // The free time whose count-down has sounded (compared, never dereferenced).
    const GameMission* countedDown_ = nullptr;
};

}  // namespace game
