// A playground's play state belongs to its engine space, as two rooms of the bot host need: the
// players, the mission clock, the play session and the spawn points one space sets up are not seen
// from another, and come back when their space is entered again.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Space.h"
#include "engine/scene/Node.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {
namespace {

struct Seen {
    std::size_t players;
    bool hasLocalPlayer;
    PlayInfo::Mode mode;
    const GameMission* mission;
    PlaySession* session;
    std::size_t spawnPoints;
};

Seen Look() {
    return {PlayInfo::players.size(),    PlayInfo::player != nullptr, PlayInfo::mode,
            GameMissionLogic::Current(), PlaySession::Active(),       SpawnPoint::all().size()};
}

TEST(RoomStateTest, EachSpaceKeepsItsPlayersMissionSessionAndSpawnPoints) {
    const GameMission& basket = GameMissionLogic::Missions()[1];
    auto room = std::make_unique<engine::Space>();
    std::unique_ptr<PlaySession> session;
    {
        engine::Space::Enter enter(*room);
        const Seen fresh = Look();
        EXPECT_EQ(fresh.players, 1u) << "a new space starts as a new process: one local player";
        EXPECT_TRUE(fresh.hasLocalPlayer);
        EXPECT_EQ(fresh.mission, nullptr);
        EXPECT_EQ(fresh.session, nullptr);
        EXPECT_EQ(fresh.spawnPoints, 0u);
        // The room as the bot host sets it up: no local player, its bots, its clock and session.
        PlayInfo::player.reset();
        PlayInfo::players.assign(3, std::make_shared<Player>());
        PlayInfo::mode = PlayInfo::Mode::League;
        GameMissionLogic::SetCurrentForTests(&basket);
        session = std::make_unique<PlaySession>();
        engine::Node::Create("spawn")->AddComponent<SpawnPoint>();
    }
    const Seen outside = Look();
    EXPECT_EQ(outside.players, 1u);
    EXPECT_TRUE(outside.hasLocalPlayer);
    EXPECT_EQ(outside.mode, PlayInfo::Mode::FreeDrive);
    EXPECT_EQ(outside.mission, nullptr);
    EXPECT_EQ(outside.session, nullptr);
    EXPECT_EQ(outside.spawnPoints, 0u);
    {
        engine::Space::Enter enter(*room);
        const Seen back = Look();
        EXPECT_EQ(back.players, 3u);
        EXPECT_FALSE(back.hasLocalPlayer);
        EXPECT_EQ(back.mode, PlayInfo::Mode::League);
        EXPECT_EQ(back.mission, &basket);
        EXPECT_EQ(back.session, session.get());
        EXPECT_EQ(back.spawnPoints, 1u);
        session.reset();
        // The room ends while it is current, as a torn-down room may: what stands outside is intact.
        room.reset();
    }
    const Seen after = Look();
    EXPECT_EQ(after.players, 1u);
    EXPECT_TRUE(after.hasLocalPlayer);
    EXPECT_EQ(after.mode, PlayInfo::Mode::FreeDrive);
}

}  // namespace
}  // namespace game
