#pragma once
// The real playground scene, headless, with a play session on a fake room and the mission clock on a
// clock the test moves: what the playability and ghost tests drive the autopilot through.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "game/account/TimeManager.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/Playground.h"
#include "game/profile/Profile.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "tests/game/gameplay/PlaySessionFakes.h"

namespace game::test {

class PlaygroundRig : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Init();
        TimeManager::ResetForTests();
        TimeManager::SetDeviceClockForTests([this] { return clock; });
        Profile::ResetForTests();
        session = std::make_unique<PlaySession>();
        session->SetRoomChannel(std::make_unique<FakeRoom>());
        scene = engine::Instantiate("Scenes/Playground");
        ASSERT_TRUE(scene);
        ASSERT_NE(Playground::instance(), nullptr);
        ASSERT_EQ(session->Playground(), Playground::instance());
    }
    void TearDown() override {
        engine::Engine::Reset();
        session.reset();
        GameMissionLogic::ResetForTests();
        PlayInfo::ResetForTests();
        TimeManager::ResetForTests();
        Profile::ResetForTests();
    }
    // Steps `step` seconds at a time until `done` or `seconds` of game time pass; the clock follows.
    template <typename F>
    bool RunUntil(double seconds, F done, double step = 0.5) {
        for (double t = 0; t < seconds; t += step) {
            engine::Engine::Advance(step, 0.02f);
            if (done()) return true;
        }
        return false;
    }

    std::int64_t clock = 1950LL * 1000;
    std::shared_ptr<engine::Node> scene;
    std::unique_ptr<PlaySession> session;
};

}  // namespace game::test
