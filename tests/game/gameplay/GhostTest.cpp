// Ghosts: the stored best run survives a restart and a torn or interrupted write; a ghost car collides
// with nothing and follows its record; and in the real playground a run of the Speedroad driven by the
// autopilot is recorded, passes the server's check, and races as a ghost on the next run of the road.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/account/TimeManager.h"
#include "game/gameplay/AutopilotPlans.h"
#include "game/gameplay/CarOwner.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/GhostCar.h"
#include "game/gameplay/GhostRace.h"
#include "game/gameplay/GhostStore.h"
#include "game/gameplay/MissionCheckpoint.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/PlaygroundRoutes.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/profile/Profile.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "tests/game/gameplay/PlaygroundRig.h"
#include "tests/support/GhostDrive.h"

namespace game {
namespace {

namespace ghost = dorvek::ghost;

std::vector<std::array<float, 3>> RoadPoints(const char* name) {
    std::vector<std::array<float, 3>> points;
    for (const auto& p : *PlaygroundRoutes::Get().Road(name)) points.push_back({p.x, p.y, p.z});
    return points;
}

ghost::Record SpeedroadRun(float speed) {
    return dorvek::test::DriveThrough(RoadPoints("Speedroad"), speed,
                                      static_cast<std::uint8_t>(MissionType::Speedroad));
}

bool SameBytes(const std::optional<ghost::Record>& a, const ghost::Record& b) {
    return a.has_value() && ghost::Encode(*a) == ghost::Encode(b);
}

class GhostStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove_all(GhostStore::PathOf(MissionType::Speedroad).parent_path());
    }
};

TEST_F(GhostStoreTest, TheBestRunSurvivesARestartAndOnlyABetterOneReplacesIt) {
    EXPECT_FALSE(GhostStore::Load(MissionType::Speedroad).has_value());
    const ghost::Record slow = SpeedroadRun(25.0f), fast = SpeedroadRun(35.0f);
    EXPECT_TRUE(GhostStore::Offer(slow));
    EXPECT_TRUE(GhostStore::Offer(fast));
    EXPECT_FALSE(GhostStore::Offer(slow)) << "a slower run replaced the best";
    // The next start of the game reads it from the file alone.
    engine::Engine::Reset();
    EXPECT_TRUE(SameBytes(GhostStore::Load(MissionType::Speedroad), fast));
    EXPECT_FALSE(GhostStore::Load(MissionType::Skyroad).has_value()) << "another road's file";
    ghost::Record none = fast;
    none.checkpoints = 0;
    EXPECT_FALSE(GhostStore::Offer(none)) << "a run that never passed a checkpoint";
}

TEST_F(GhostStoreTest, ATornOrInterruptedWriteNeverCostsTheBestRunOrCrashes) {
    const ghost::Record best = SpeedroadRun(30.0f);
    ASSERT_TRUE(GhostStore::Save(best));
    const auto path = GhostStore::PathOf(MissionType::Speedroad);
    // A crash in the middle of the next save leaves a part-written temporary beside the file.
    {
        std::ofstream partial(path.string() + ".tmp-99999999", std::ios::binary);
        partial << ghost::Encode(SpeedroadRun(40.0f)).substr(0, 100);
    }
    EXPECT_TRUE(SameBytes(GhostStore::Load(MissionType::Speedroad), best));

    // The file itself torn (a disk that lost its tail): refused, and the next good run takes its place.
    const std::string bytes = ghost::Encode(best);
    ASSERT_TRUE(engine::Files::WriteAtomic(path, bytes.substr(0, bytes.size() / 2)));
    EXPECT_FALSE(GhostStore::Load(MissionType::Speedroad).has_value());
    // A run of another road under this road's name is not this road's ghost.
    ghost::Record other = best;
    other.mission = static_cast<std::uint8_t>(MissionType::Offroad);
    ASSERT_TRUE(engine::Files::WriteAtomic(path, ghost::Encode(other)));
    EXPECT_FALSE(GhostStore::Load(MissionType::Speedroad).has_value());
    EXPECT_TRUE(GhostStore::Offer(best));
    EXPECT_TRUE(SameBytes(GhostStore::Load(MissionType::Speedroad), best));
}

TEST(GhostCarTest, AGhostCollidesWithNothingIsSeeThroughAndFollowsItsRecord) {
    engine::Engine::Reset();
    const ghost::Record run = SpeedroadRun(30.0f);
    GhostCar* g = GhostCar::Create(run, nullptr);
    ASSERT_NE(g, nullptr);
    engine::Node& car = g->GetNode();
    for (auto* c : car.GetComponentsInChildren<engine::Collider>(true)) EXPECT_FALSE(c->IsActiveAndEnabled());
    for (auto* b : car.GetComponentsInChildren<engine::RigidBody>(true))
        EXPECT_FALSE(b->IsActiveAndEnabled());
    EXPECT_EQ(car.GetComponent<CarOwner>(), nullptr) << "a ghost is nobody's car: it counts no checkpoint";
    std::size_t faded = 0;
    for (auto* r : car.GetComponentsInChildren<engine::MeshRenderer>(true))
        for (const auto& m : r->Materials()) {
            if (m == nullptr) continue;
            EXPECT_TRUE(m->IsTransparent());
            if (m->Color().a == GhostCar::kAlpha) ++faded;
        }
    EXPECT_GT(faded, 5u) << "the body, trim and wheels are not faded";

    // Waits at the start: a box dropped on it and a ray cast down on it go through.
    const glm::vec3 start = car.GetTransform().Position();
    EXPECT_NEAR(glm::distance(start, glm::vec3(run.samples[0].position[0], run.samples[0].position[1],
                                               run.samples[0].position[2])),
                0.0f, 1e-4f);
    auto box = engine::Node::Create("box");
    box->GetTransform().SetPosition(start + glm::vec3(0, 3, 0));
    box->AddComponent<engine::BoxCollider>();
    box->AddComponent<engine::RigidBody>();
    engine::Engine::Advance(1.0, 0.02f);
    EXPECT_LT(box->GetTransform().Position().y, start.y - 1.0f) << "the box landed on the ghost";
    EXPECT_EQ(car.GetTransform().Position(), start) << "not playing yet";
    engine::Physics::SyncTransforms();
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(start + glm::vec3(0, 5, 0), {0, -1, 0}, 10.0f, hit)) {
        for (engine::Node* n = &hit.collider->GetNode(); n != nullptr; n = n->Parent())
            EXPECT_NE(n, &car) << "a ray hit the ghost";
    }

    // Between two samples it is on the line between them, rotation included.
    const auto half = GhostCar::PoseAt(run, 2.5 / ghost::kSamplesPerSecond);
    const glm::vec3 a(run.samples[2].position[0], run.samples[2].position[1], run.samples[2].position[2]);
    const glm::vec3 b(run.samples[3].position[0], run.samples[3].position[1], run.samples[3].position[2]);
    EXPECT_LT(glm::distance(half.position, (a + b) * 0.5f), 1e-3f);
    EXPECT_LT(glm::distance(GhostCar::PoseAt(run, 1e6).position,
                            glm::vec3(run.samples.back().position[0], run.samples.back().position[1],
                                      run.samples.back().position[2])),
              1e-3f);

    g->Play();
    engine::Engine::Advance(2.0, 0.02f);
    const auto expected = GhostCar::PoseAt(run, g->Seconds());
    EXPECT_NEAR(g->Seconds(), 2.0, 0.03);
    EXPECT_LT(glm::distance(car.GetTransform().Position(), expected.position), 1e-3f);
    EXPECT_GT(glm::distance(car.GetTransform().Position(), start), 50.0f) << "30 m/s for 2 s";
    engine::Engine::Reset();
}

// The real playground, headless, as PlayabilityTest drives it.
class GhostPlaygroundTest : public test::PlaygroundRig {
  protected:
    void SetUp() override {
        std::filesystem::remove_all(GhostStore::PathOf(MissionType::Speedroad).parent_path());
        PlaygroundRig::SetUp();
    }
    // The Speedroad's competition of cycle `cycle`, a second in, with the local car at its start.
    engine::CarController* StartSpeedroad(std::int64_t cycle) {
        // From the rest before it, so the mission starts as it does in play.
        for (const auto& m : GameMissionLogic::Missions())
            if (m.Type == MissionType::Speedroad) clock = 1950LL * cycle + m.StartTime - 1;
        engine::Engine::Advance(0.6, 0.02f);
        clock += 2;
        engine::Engine::Advance(0.6, 0.02f);
        EXPECT_EQ(GameMissionLogic::Current()->Type, MissionType::Speedroad);
        session->LoadPlayground();
        engine::CarController* car = Playground::LocalCar();
        if (car == nullptr) return nullptr;
        SpawnPoint* spawn = SpawnPoint::Find(MissionType::Speedroad);
        car->Transport(spawn->GetTransform().Position(), spawn->GetTransform().Rotation());
        engine::Engine::Advance(1.0, 0.02f);
        return car;
    }
    template <typename F>
    bool RunUntil(double seconds, F done) {
        return PlaygroundRig::RunUntil(seconds, done, 0.1);
    }
};

TEST_F(GhostPlaygroundTest, ARunIsRecordedPassesTheServersCheckAndRacesAsAGhostNextTime) {
    engine::CarController* car = StartSpeedroad(1000);
    ASSERT_NE(car, nullptr);
    GhostRace* race = GhostRace::Of(MissionType::Speedroad);
    ASSERT_NE(race, nullptr) << "the Speedroad has no ghosts";
    EXPECT_TRUE(race->Ghosts().empty()) << "a ghost before any run";
    const auto road = RoadPoints("Speedroad");
    const int last = static_cast<int>(road.size()) - 1;
    ASSERT_TRUE(AutopilotPlans::Road(*car, "Speedroad"));
    ASSERT_TRUE(RunUntil(20.0, [&] { return race->Running(); })) << "the run never started";
    // To the last checkpoint, or as far as the mission's minute takes it.
    RunUntil(70.0, [&] { return !race->Running(); });
    const int reached = PlayInfo::player->stats.checkpoints;
    std::printf("Speedroad: checkpoint %d of %d\n", reached, last);
    ASSERT_GT(reached, 5);

    const auto stored = GhostStore::Load(MissionType::Speedroad);
    ASSERT_TRUE(stored.has_value()) << "the run was not kept";
    EXPECT_EQ(stored->checkpoints, reached);
    EXPECT_EQ(stored->carId, std::max<int>(0, PlayInfo::player->carModel->id));
    EXPECT_EQ(ghost::Implausibility(*stored, road, MissionCheckpoint::Allowance(MissionType::Speedroad)), "")
        << "dorvek-web would refuse the game's own run";
    EXPECT_LT(ghost::Encode(*stored).size(), 8u * 1024u);
    session->UnloadPlayground();
    engine::Engine::Advance(0.1, 0.02f);

    // The next run of the road: the ghost waits at the start and drives off with the car.
    car = StartSpeedroad(1001);
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(race->Ghosts().size(), 1u);
    GhostCar* g = race->Ghosts()[0];
    EXPECT_FALSE(g->Playing());
    const glm::vec3 start = g->GetTransform().Position();
    ASSERT_TRUE(AutopilotPlans::Road(*car, "Speedroad"));
    ASSERT_TRUE(RunUntil(20.0, [&] { return race->Running(); }));
    EXPECT_TRUE(g->Playing());
    engine::Engine::Advance(3.0, 0.02f);
    EXPECT_LT(glm::distance(g->GetTransform().Position(), GhostCar::PoseAt(*stored, g->Seconds()).position),
              0.01f);
    EXPECT_GT(glm::distance(g->GetTransform().Position(), start), 20.0f);
    // Collides with nothing: the car drove through where the ghost was, and the ghost is on no body.
    for (auto* c : g->GetNode().GetComponentsInChildren<engine::Collider>(true))
        EXPECT_FALSE(c->IsActiveAndEnabled());

    // The mission's end takes the ghost away.
    for (const auto& m : GameMissionLogic::Missions())
        if (m.Type == MissionType::Speedroad) clock = 1950LL * 1001 + m.EndTime + 1;
    engine::Engine::Advance(1.0, 0.02f);
    EXPECT_TRUE(race->Ghosts().empty());
}

TEST_F(GhostPlaygroundTest, ARunTheCarJumpsOutOfIsNotKept) {
    engine::CarController* car = StartSpeedroad(1000);
    ASSERT_NE(car, nullptr);
    GhostRace* race = GhostRace::Of(MissionType::Speedroad);
    ASSERT_NE(race, nullptr);
    ASSERT_TRUE(AutopilotPlans::Road(*car, "Speedroad"));
    ASSERT_TRUE(RunUntil(20.0, [&] { return race->Running(); }));
    RunUntil(8.0, [] { return false; });
    ASSERT_GE(PlayInfo::player->stats.checkpoints, 1);
    // The reset button's jump back to the start.
    SpawnPoint* spawn = SpawnPoint::Find(MissionType::Speedroad);
    car->Transport(spawn->GetTransform().Position(), spawn->GetTransform().Rotation());
    engine::Engine::Advance(0.5, 0.02f);
    EXPECT_FALSE(race->Running());
    EXPECT_FALSE(GhostStore::Load(MissionType::Speedroad).has_value()) << "a run with a jump was kept";
}

// The bot host's rooms have no local player: their bots drive the roads, and nobody's run is kept.
TEST_F(GhostPlaygroundTest, ARoomWithoutALocalPlayerKeepsNoRun) {
    engine::CarController* car = StartSpeedroad(1000);
    ASSERT_NE(car, nullptr);
    GhostRace* race = GhostRace::Of(MissionType::Speedroad);
    ASSERT_NE(race, nullptr);
    const PlayerPtr driver = PlayInfo::player;  // still in the players, its car steered here
    PlayInfo::player.reset();
    ASSERT_TRUE(CarOwner::IsLocal(driver.get()));
    ASSERT_TRUE(AutopilotPlans::Road(*car, "Speedroad"));
    EXPECT_FALSE(RunUntil(20.0, [&] { return race->Running(); })) << "a run began";
    EXPECT_GE(driver->stats.checkpoints, 1) << "the car did drive the road";
    EXPECT_FALSE(GhostStore::Load(MissionType::Speedroad).has_value());
    car->SetExternalController(true);
    EXPECT_FALSE(CarOwner::IsLocal(driver.get())) << "a car steered from the network is not local";
}

}  // namespace
}  // namespace game
