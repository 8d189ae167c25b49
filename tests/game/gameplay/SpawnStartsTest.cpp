// A full room at every start of the real playground: sixteen cars put at a start together stand
// apart and upright, and a car dropped onto another passes through it instead of flipping it.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/Car.h"
#include "game/cars/CarBatch.h"
#include "game/cars/Factory.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/PlaygroundCars.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/gameplay/SpawnPointGhost.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "game/session/Player.h"
#include "tests/game/gameplay/PlaySessionFakes.h"

namespace game {
namespace {

constexpr int kRoom = 16;

class SpawnStartsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Init();
        session = std::make_unique<PlaySession>();
        session->SetRoomChannel(std::make_unique<test::FakeRoom>());
        scene = engine::Instantiate("Scenes/Playground");
        ASSERT_TRUE(scene);
        session->LoadPlayground();
        cars.push_back(Playground::LocalCar());
        ASSERT_NE(cars.front(), nullptr);
        for (int i = 1; i < kRoom; ++i) {
            auto player = std::make_shared<Player>();
            PlayInfo::players.push_back(player);
            cars.push_back(PlaygroundCars::Create(player));
            ASSERT_NE(cars.back(), nullptr);
        }
    }
    void TearDown() override {
        engine::Engine::Reset();
        session.reset();
        GameMissionLogic::ResetForTests();
        PlayInfo::ResetForTests();
    }

    std::shared_ptr<engine::Node> scene;
    std::unique_ptr<PlaySession> session;
    std::vector<engine::CarController*> cars;
};

TEST_F(SpawnStartsTest, SixteenCarsAtEveryStartStandApartAndUpright) {
    std::vector<MissionType> starts;
    for (const SpawnPoint* p : SpawnPoint::all()) starts.push_back(p->missionType);
    ASSERT_GE(starts.size(), 17u);  // the free drive's and one per competition
    for (MissionType type : starts) {
        // The whole room at once, as when a competition starts with everyone in the playground.
        for (engine::CarController* car : cars) {
            PlayInfo::player->stats.mission = type;
            Playground::MoveToSpawnPoint(*car);
        }
        engine::Engine::Advance(3.0, 0.02f);
        float closest = 1e9f;
        int tipped = 0;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            const auto& t = cars[i]->GetTransform();
            if (t.Up().y < 0.8f) ++tipped;
            EXPECT_FALSE(SpawnPointGhost::IsGhost(cars[i]->GetNode())) << MissionTypeName(type);
            EXPECT_FALSE(SpawnPoint::Validate(type, t.Position())) << MissionTypeName(type) << " car " << i;
            for (std::size_t j = i + 1; j < cars.size(); ++j) {
                const glm::vec3 d = cars[j]->GetTransform().Position() - t.Position();
                closest = std::min(closest, glm::length(glm::vec2(d.x, d.z)));
            }
        }
        std::printf("%s: closest %.2f m, %d tipped\n", std::string(MissionTypeName(type)).c_str(), closest,
                    tipped);
        // Two cars side by side touch at about 2 m between centres; none may come near that.
        EXPECT_GE(closest, 4.5f) << MissionTypeName(type);
        EXPECT_EQ(tipped, 0) << MissionTypeName(type);
    }
}

TEST_F(SpawnStartsTest, ACarDroppedOntoAnotherPassesThroughItAndBothStayUpright) {
    engine::CarController* below = cars[0];
    engine::CarController* late = cars[1];
    // The rest out of the way.
    for (std::size_t i = 2; i < cars.size(); ++i)
        cars[i]->Transport(glm::vec3(-60.0f + 6.0f * static_cast<float>(i), 0.5f, -60.0f),
                           glm::quat(1, 0, 0, 0));
    below->Transport(glm::vec3(0.0f, 0.5f, 20.0f), glm::quat(1, 0, 0, 0));
    engine::Engine::Advance(1.0, 0.02f);
    const glm::vec3 stands = below->GetTransform().Position();
    // Right into the standing car, a little higher, as a spawn onto a taken place would.
    auto* body = late->GetNode().AddComponent<engine::MeshRenderer>();
    const auto paint = std::make_shared<engine::Material>("Standard");
    paint->SetColor(glm::vec4(0.8f, 0.1f, 0.1f, 1.0f));
    body->SetMaterial(paint);
    late->Transport(stands + glm::vec3(0.4f, 0.3f, 0.8f), glm::quat(1, 0, 0, 0));
    SpawnPointGhost::Start(late->GetNode());
    EXPECT_EQ(late->GetNode().Layer(), engine::Layers::Ghost);
    // Drawn see-through in its own colour.
    ASSERT_NE(body->GetMaterial(), paint);
    EXPECT_TRUE(body->GetMaterial()->IsTransparent());
    EXPECT_FLOAT_EQ(body->GetMaterial()->Color().r, 0.8f);
    EXPECT_FLOAT_EQ(body->GetMaterial()->Color().a, SpawnPointGhost::kAlpha);
    EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(engine::Layers::Ghost, engine::Layers::Vehicles));
    engine::Engine::Advance(0.5, 0.02f);
    EXPECT_TRUE(SpawnPointGhost::IsGhost(late->GetNode()));
    // The standing car was not shoved, and the ghost sank through it onto the road, not onto its roof.
    EXPECT_LT(glm::length(below->GetTransform().Position() - stands), 0.3f);
    EXPECT_LT(late->GetTransform().Position().y, stands.y + 0.3f);
    // Moved off, it becomes solid again once the time is up; standing inside the other it waits.
    engine::Engine::Advance(2.0, 0.02f);
    EXPECT_TRUE(SpawnPointGhost::IsGhost(late->GetNode())) << "solid inside another car";
    late->Transport(stands + glm::vec3(8.0f, 0.3f, 0.0f), glm::quat(1, 0, 0, 0));
    engine::Engine::Advance(0.5, 0.02f);
    EXPECT_FALSE(SpawnPointGhost::IsGhost(late->GetNode()));
    EXPECT_EQ(late->GetNode().Layer(), engine::Layers::Vehicles);
    EXPECT_EQ(body->GetMaterial(), paint) << "its own paint back";
    EXPECT_GT(below->GetTransform().Up().y, 0.95f);
    EXPECT_GT(late->GetTransform().Up().y, 0.95f);
}

TEST_F(SpawnStartsTest, ACarRepairedWhileAGhostIsBatchedAgainWhenSolid) {
    for (std::size_t i = 0; i < cars.size(); ++i)
        cars[i]->Transport(glm::vec3(-60.0f + 8.0f * static_cast<float>(i), 0.5f, -60.0f),
                           glm::quat(1, 0, 0, 0));
    // A car of the line-up, whose fixed parts draw as one batch.
    Car* car =
        Factory::Cars::Create(*Factory::Cars::CreatBaseModel(0), Playground::instance()->carsParent.Get());
    ASSERT_NE(car, nullptr);
    static_cast<engine::CarController*>(car->Controller())
        ->Transport(glm::vec3(0, 0.5f, 30.0f), glm::quat(1, 0, 0, 0));
    engine::Engine::Advance(0.5, 0.02f);
    auto* batch = car->GetNode().GetComponent<CarBatch>();
    ASSERT_NE(batch, nullptr);
    const std::size_t merged = batch->SourceCount();
    ASSERT_GT(merged, 0u);
    // Put at its start: a ghost, and repaired there (its parts gathered again while see-through).
    SpawnPointGhost::Start(car->GetNode());
    car->MarkPartsChanged();
    engine::Engine::Advance(0.1, 0.02f);
    EXPECT_LT(batch->SourceCount(), merged) << "see-through parts draw on their own";
    engine::Engine::Advance(SpawnPointGhost::kSeconds + 0.5, 0.02f);
    ASSERT_FALSE(SpawnPointGhost::IsGhost(car->GetNode()));
    EXPECT_EQ(batch->SourceCount(), merged) << "solid again, its parts are one batch again";
}

TEST_F(SpawnStartsTest, BotsStartAwayFromHumans) {
    SpawnPoint* start = SpawnPoint::Find(MissionType::Soccer);
    ASSERT_NE(start, nullptr);
    const auto places = start->Places();
    ASSERT_GE(places.size(), static_cast<std::size_t>(kRoom));
    // A human waits on the front row's first place; every other car is away.
    for (std::size_t i = 0; i < cars.size(); ++i)
        cars[i]->Transport(glm::vec3(-60.0f + 6.0f * static_cast<float>(i), 0.5f, -60.0f),
                           glm::quat(1, 0, 0, 0));
    engine::Engine::Advance(0.2, 0.02f);
    const glm::vec3 human = places.front().position;
    glm::vec3 at;
    glm::quat facing;
    ASSERT_TRUE(Playground::FreeSpawnPlace(*cars[0], MissionType::Soccer, at, facing, {human}));
    const glm::vec3 d = at - human;
    EXPECT_GE(glm::length(glm::vec2(d.x, d.z)), 12.0f);
    // A human (no one to keep away from) takes the front row.
    ASSERT_TRUE(Playground::FreeSpawnPlace(*cars[0], MissionType::Soccer, at, facing));
    EXPECT_LT(glm::length(at - places.front().position), 0.01f);
}

}  // namespace
}  // namespace game
