#pragma once
// Marks a mission's place in the playground. It is the current indicator while its mission runs (the
// minimap points at it), and it shows its marker for the first `numberOfShow` runs of that mission on
// this installation only, so newcomers find the place and regulars are not nagged.

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/records/MissionType.h"

namespace game {

class GameMission;

class MissionIndicator : public engine::Component {
  public:
    MissionType missionType = MissionType::Soccer;
    std::int32_t numberOfShow = 2;
    engine::Handle<engine::Node> indicator;

    static MissionIndicator* Current();
    // The settings key of the show count.
    std::string ShowsKey() const;

    void OnMissionChanged(const GameMission& next);
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    bool subscribed_ = false;
};

}  // namespace game
