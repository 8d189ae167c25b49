#pragma once
// One checkpoint of a road. Its number is its place among its siblings, so a road is its checkpoints in
// order under one parent. The local car's sensor passing it raises the player's count to this number
// when it lies ahead of the count by at most the road's allowance: driving backwards, or skipping more
// of the road than a missed gate explains, counts nothing.

#include <cstdint>

#include "engine/scene/Component.h"
#include "game/records/MissionType.h"

namespace game {

class PlayerStats;

class MissionCheckpoint : public engine::Component {
  public:
    MissionType missionType = MissionType::Speedroad;
    std::int32_t number = 0;

    // How many checkpoints of `mission` a car may skip ahead and still count.
    static std::uint32_t Allowance(MissionType mission);
    // The counting rule for a checkpoint of `checkpointMission` numbered `number`; true when it counted.
    static bool Count(PlayerStats& stats, MissionType checkpointMission, std::int32_t number);

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

// An editing tool for the roads: reverses the order of a road's checkpoints (the reverse roads are the
// forward ones turned round).
class CheckpointTools : public engine::Component {
  public:
    bool buttons = false;
    // Moves each child of `sender` in turn to the first place.
    static void ReverseChilderen(engine::Node& sender);
};

}  // namespace game
