#include "game/gameplay/MissionCheckpoint.h"

#include "engine/physics/Collider.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/gameplay/CarOwner.h"
#include "game/gameplay/GhostRace.h"
#include "game/gameplay/MissionSounds.h"
#include "game/gameplay/PhysicsLayer.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(MissionCheckpoint);
DORVEK_COMPONENT(CheckpointTools);

std::uint32_t MissionCheckpoint::Allowance(MissionType mission) {
    switch (mission) {
        case MissionType::Offroad:
        case MissionType::OffroadCylinder:
        case MissionType::Bigloop:
            return 3;
        case MissionType::Skyroad:
        case MissionType::Speedroad:
        case MissionType::SpeedroadReverse:
        case MissionType::SkyroadRevese:
            return 5;
        default:
            return 1;
    }
}

bool MissionCheckpoint::Count(PlayerStats& stats, MissionType checkpointMission, std::int32_t number) {
    if (checkpointMission != stats.mission) return false;
    // Unsigned on purpose: a checkpoint behind the count wraps to a huge step and never counts.
    const std::uint32_t step =
        static_cast<std::uint32_t>(number) - static_cast<std::uint32_t>(stats.checkpoints);
    // On Speedroad with a count of 4, number 9 is a step of 5 and sets the count to 9, while
    // number 10 is a step of 6 and is refused. Number 3 wraps to 4294967295. Number 4 itself is a
    // step of 0: it returns true and changes nothing.
    if (step > Allowance(checkpointMission)) return false;
    stats.checkpoints = number;
    return true;
}

void MissionCheckpoint::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    missionType = ReadMissionType(f, "missionType", missionType);
}

void MissionCheckpoint::OnStart() {
    number = 0;
    if (engine::Node* parent = GetNode().Parent()) {
        const auto& siblings = parent->Children();
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == &GetNode()) number = static_cast<std::int32_t>(i);
        // The road's ghosts go with its first checkpoint.
        if (number == 0) GhostRace::Attach(*parent, missionType);
    }
}

void MissionCheckpoint::OnTriggerEnter(engine::Collider& other) {
    if (!other.IsTrigger() || other.ReportNode().Layer() != PhysicsLayer::Vehicles()) return;
    Player* owner = CarOwner::OwnerOf(other);
    if (!CarOwner::IsLocal(owner)) return;
    if (Count(owner->stats, missionType, number)) {
        MissionSounds::CheckpointPassed();
        GhostRace::Passed(missionType, number);
    }
}

void CheckpointTools::ReverseChilderen(engine::Node& sender) {
    // Moving each child of the original order to the first place reverses the list; a re-parented
    // child goes last, so re-adding them back to front does the same.
    std::vector<engine::Node*> order;
    // The order is copied first because re-parenting changes the child list being read.
    for (const auto& c : sender.Children()) order.push_back(c.get());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        (*it)->SetParent(nullptr, true);
        (*it)->SetParent(&sender, true);
    }
}

}  // namespace game
