/*
 * Defines the one WaitForPlayers entry, which GameMissionLogic recognises by its address.
 */
#include "game/gameplay/GameMission.h"

namespace game {

const GameMission GameMission::WaitForPlayers{MissionType::WaitForPlayers, 0, 0, 0, 0};

}  // namespace game
