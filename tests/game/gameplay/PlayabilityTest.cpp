// The playground played headless: the real scene, a real car and the autopilot, against the mission
// clock. Each check drives what a player would and looks at the statistics the mission ranks by.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/account/TimeManager.h"
#include "game/gameplay/Autopilot.h"
#include "game/gameplay/AutopilotPlans.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/PlaygroundCars.h"
#include "game/gameplay/PlaygroundRoutes.h"
#include "game/gameplay/RewardLogic.h"
#include "game/gameplay/SoccerBall.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/Profile.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "tests/game/gameplay/PlaygroundRig.h"

namespace game {
namespace {

// Runs cars in the loaded playground, under the autopilot where a drive is wanted, and checks the
// statistics, waypoints, spawn places and payout that result. A driving test moves the clock into
// a mission with StartMission, loads a car with SpawnCar, hands it a plan from AutopilotPlans and
// polls PlayInfo::player->stats through RunUntil. The order matters: the mission is current before
// the car spawns, and the plan is given once the car stands where the drive starts. Tests that
// repeat whole missions unload the playground after each round, before the next load.
class PlayabilityTest : public test::PlaygroundRig {
  protected:
    // Moves the clock to the start of `type`'s competition (plus `into` seconds) and lets it begin.
    void StartMission(MissionType type, int into = 1) {
        // Counts from the same base the rig's clock starts at: a StartTime of 300 with the default
        // `into` gives 1950301. The loop has no break, so if a type is listed twice its last entry
        // decides the time.
        for (const auto& m : GameMissionLogic::Missions())
            if (m.Type == type) clock = 1950LL * 1000 + m.StartTime + into;
        engine::Engine::Advance(0.6, 0.02f);
        // A failed ASSERT returns from this helper only; the calling test goes on to its next
        // line.
        ASSERT_EQ(GameMissionLogic::Current()->Type, type);
        ASSERT_EQ(PlayInfo::player->stats.mission, type);
    }
    // Takes the local car as soon as the playground is loaded, then runs one second so it can
    // settle. The result may be null, so callers assert on it before use.
    engine::CarController* SpawnCar() {
        session->LoadPlayground();
        engine::CarController* car = Playground::LocalCar();
        engine::Engine::Advance(1.0, 0.02f);
        return car;
    }
};

TEST_F(PlayabilityTest, EveryRoadIsDrivenToItsLastCheckpoint) {
    // Each name is used three ways: to find the mission type, to look up the route and to pick the
    // autopilot's plan. The spelling has to agree in all three, "SkyroadRevese" included.
    const char* roads[] = {"Offroad",       "Skyroad",         "Speedroad", "SpeedroadReverse",
                           "SkyroadRevese", "OffroadCylinder", "Bigloop"};
    for (const char* name : roads) {
        // Stays Free when no mission type carries the road's name.
        MissionType type = MissionType::Free;
        for (int i = 0; i < MissionTypeCount; ++i)
            if (MissionTypeName(static_cast<MissionType>(i)) == name) type = static_cast<MissionType>(i);
        StartMission(type);
        engine::CarController* car = SpawnCar();
        ASSERT_NE(car, nullptr);
        const auto* road = PlaygroundRoutes::Get().Road(name);
        ASSERT_NE(road, nullptr);
        if (SpawnPoint* spawn = SpawnPoint::Find(type)) {
            car->Transport(spawn->GetTransform().Position(), spawn->GetTransform().Rotation());
            engine::Engine::Advance(1.0, 0.02f);
        }
        ASSERT_TRUE(AutopilotPlans::Road(*car, name));
        auto* pilot = car->GetNode().GetComponent<Autopilot>();
        // The drive is over at the index of the final checkpoint, not at the number of points: a
        // road of 12 points is done when the statistic reads 11.
        const int last = static_cast<int>(road->size()) - 1;
        const double begin = engine::Time::GameTime();
        // RunUntil looks every half second of game time, so 150 s allows 300 looks, and the count
        // has to equal `last` at one of them.
        const bool reached = RunUntil(150.0, [&] { return PlayInfo::player->stats.checkpoints == last; });
        std::printf("%s: %.0f s, checkpoint %d of %d, waypoint %zu, back-outs %d, at (%.1f %.1f %.1f)\n",
                    name, engine::Time::GameTime() - begin, PlayInfo::player->stats.checkpoints, last,
                    pilot->WaypointIndex(), pilot->BackOuts(), car->GetTransform().Position().x,
                    car->GetTransform().Position().y, car->GetTransform().Position().z);
        // EXPECT rather than ASSERT, so one road that fails still unloads its playground and the
        // remaining roads are driven.
        EXPECT_TRUE(reached) << name;
        session->UnloadPlayground();
        engine::Engine::Advance(0.1, 0.02f);
    }
}

TEST_F(PlayabilityTest, ACarJoinsTheRoadAheadOfItNeverBehind) {
    StartMission(MissionType::Speedroad);
    engine::CarController* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    const auto* road = PlaygroundRoutes::Get().Road("Speedroad");
    ASSERT_NE(road, nullptr);
    ASSERT_GE(road->size(), 3u);
    const glm::vec3 a = (*road)[0], b = (*road)[1];
    // Height is dropped so the offsets below are measured level with the ground. The two
    // checkpoints must differ in x or z, or there is no direction to normalize.
    const glm::vec3 along = glm::normalize(glm::vec3(b.x - a.x, 0.0f, b.z - a.z));
    // Four metres before the first checkpoint, then four metres past it towards the second.
    const struct {
        float offset;
        glm::vec3 firstWaypoint;
    } cases[] = {{-4.0f, a}, {4.0f, b}};
    for (const auto& c : cases) {
        // With a at x = 10 and the road running along +x, the offsets put the car at x = 6, where
        // a is still ahead, and at x = 14, where b is next. The rotation is kept, so the place is
        // what differs between the cases.
        car->Transport(a + along * c.offset + glm::vec3(0, 0.5f, 0), car->GetTransform().Rotation());
        engine::Engine::Advance(0.5, 0.02f);
        ASSERT_TRUE(AutopilotPlans::Road(*car, "Speedroad"));
        // The same car is given a plan twice, so the second plan must replace the waypoints of the
        // first for b to come out in front.
        const auto& waypoints = car->GetNode().GetComponent<Autopilot>()->Waypoints();
        ASSERT_FALSE(waypoints.empty());
        EXPECT_LT(glm::length(waypoints.front() - c.firstWaypoint), 0.01f) << "offset " << c.offset;
    }
}

TEST_F(PlayabilityTest, ASpawningCarIsPlacedClearOfTheCarsAlreadyThere) {
    StartMission(MissionType::Soccer);
    engine::CarController* first = SpawnCar();
    ASSERT_NE(first, nullptr);
    SpawnPoint* spawn = SpawnPoint::Find(MissionType::Soccer);
    ASSERT_NE(spawn, nullptr);
    // The car already there stands on the spawn point itself, where most draws land close by; the
    // authored square is small (a few metres), so the newcomer gets its far part, never the middle.
    first->Transport(spawn->GetTransform().Position(), spawn->GetTransform().Rotation());
    engine::Engine::Advance(0.2, 0.02f);
    // Exists only to be passed as the car that wants a place; it is never moved to the places
    // drawn.
    auto newcomer = engine::Node::Create("Newcomer");
    auto* car = newcomer->AddComponent<engine::CarController>();
    // The place is drawn at random, so one good draw would prove little.
    for (int i = 0; i < 20; ++i) {
        glm::vec3 at;
        glm::quat facing;
        ASSERT_TRUE(Playground::FreeSpawnPlace(*car, MissionType::Soccer, at, facing));
        const glm::vec3 other = first->GetTransform().Position();
        // Measured in x and z only, so a difference in height cannot pass for clearance.
        EXPECT_GE(glm::length(glm::vec2(at.x - other.x, at.z - other.z)), 2.0f) << "draw " << i;
    }
}

TEST_F(PlayabilityTest, TheAutopilotScoresInEveryArenaMission) {
    struct Case {
        MissionType mission;
        const char* task;
        // A plain function pointer is enough because the lambdas capture nothing; the counters are
        // cast to float so that all the statistics share one signature.
        float (*stat)(const PlayerStats&);
        double seconds;
    } cases[] = {
        {MissionType::Soccer, "ball", [](const PlayerStats& s) { return float(s.soccer); }, 200},
        {MissionType::Basket, "basket", [](const PlayerStats& s) { return float(s.basket); }, 60},
        {MissionType::Bowling, "bowling", [](const PlayerStats& s) { return float(s.bowling); }, 40},
        {MissionType::Collectible, "coin", [](const PlayerStats& s) { return float(s.collectible); }, 40},
        {MissionType::Drift, "drift", [](const PlayerStats& s) { return s.drift; }, 40},
        {MissionType::Jump, "jump", [](const PlayerStats& s) { return s.jump; }, 40},
        {MissionType::Speed, "speed", [](const PlayerStats& s) { return s.speed; }, 30},
    };
    for (const auto& c : cases) {
        StartMission(c.mission);
        engine::CarController* car = SpawnCar();
        ASSERT_NE(car, nullptr);
        // From the middle of the spawn square, so each drive is the same every run.
        if (SpawnPoint* spawn = SpawnPoint::Find(c.mission)) {
            car->Transport(spawn->GetTransform().Position(), spawn->GetTransform().Rotation());
            engine::Engine::Advance(1.0, 0.02f);
        }
        ASSERT_TRUE(AutopilotPlans::Task(*car, c.task));
        const double begin = engine::Time::GameTime();
        // Any value above zero counts as scoring; the case's `seconds` is a limit in game time,
        // not an expected duration.
        const bool scored = RunUntil(c.seconds, [&] { return c.stat(PlayInfo::player->stats) > 0.0f; });
        const auto p = car->GetTransform().Position();
        std::printf("%s: %.0f s, statistic %.2f, at (%.1f %.1f %.1f)\n", c.task,
                    engine::Time::GameTime() - begin, c.stat(PlayInfo::player->stats), p.x, p.y, p.z);
        EXPECT_TRUE(scored) << c.task;
        session->UnloadPlayground();
        engine::Engine::Advance(0.1, 0.02f);
    }
}

TEST_F(PlayabilityTest, TheAutopilotAloneScoresFromTheSpawnWithinHalfAMinute) {
    // Each run seeds the spawn's random place afresh and starts from a ball on its spot.
    const int runs = 10;
    int scored = 0;
    for (int run = 0; run < runs; ++run) {
        // Seeds 1000 to 1009 make the runs differ from one another yet repeat exactly. Seeding
        // comes before the spawn so that the car's place is drawn from it.
        engine::Random::Seed(1000 + static_cast<std::uint64_t>(run));
        StartMission(MissionType::Soccer);
        engine::CarController* car = SpawnCar();
        ASSERT_NE(car, nullptr);
        // Looked up again in each run, since the playground it belongs to is unloaded at the end
        // of the last.
        SoccerBall* ball = Playground::instance()->GetNode().GetComponentInChildren<SoccerBall>();
        ASSERT_NE(ball, nullptr);
        // The last run's hits have each put the ball back by now (5 s after each).
        engine::Engine::Advance(SoccerBall::ResetAfterHitInSoccer + 1.0, 0.02f);
        ball->Teleport();
        engine::Engine::Advance(0.1, 0.02f);
        // Success is a rise over this count, not a count above zero, so goals kept from earlier
        // runs are not taken for a new one: from 2, the run needs a 3.
        const int before = PlayInfo::player->stats.soccer;
        ASSERT_TRUE(AutopilotPlans::Task(*car, "ball"));
        const double begin = engine::Time::GameTime();
        const bool goal = RunUntil(30.0, [&] { return PlayInfo::player->stats.soccer > before; });
        std::printf("run %d: %s after %.1f s\n", run, goal ? "goal" : "no goal",
                    engine::Time::GameTime() - begin);
        scored += goal ? 1 : 0;
        session->UnloadPlayground();
        engine::Engine::Advance(0.1, 0.02f);
    }
    // One miss in the ten runs is tolerated.
    EXPECT_GE(scored, 9) << "of " << runs;
}

TEST_F(PlayabilityTest, AMissionsEndRanksThePlayerAndPaysTheRewardIntoTheProfile) {
    std::vector<RewardRequest> shown;
    // Collects each reward request in `shown`, so the test can count the requests and read their
    // amounts.
    EconomyPopups::openReward = [&](const RewardRequest& r) { shown.push_back(r); };
    StartMission(MissionType::Bowling);
    engine::CarController* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(AutopilotPlans::Task(*car, "bowling"));
    ASSERT_TRUE(RunUntil(40.0, [] { return PlayInfo::player->stats.bowling > 0; }));
    engine::Engine::Advance(1.0, 0.02f);  // a pass turns the pins into the score
    ASSERT_GT(PlayInfo::player->stats.score, 0.0f);
    // Ranks count from 0, so this is the winner's reward, worked out while bowling is still the
    // current mission.
    const RewardLogic::Rewards expected = RewardLogic::ComputeRewardsByRank(0);
    // Balances before the payout; the checks below compare the change, so what the profile starts
    // with does not matter.
    const int coins = Profile::Coins().value, gold = Profile::Gems().value, keys = Profile::Keys().value;

    // With 25 s left the clock jumps 26, landing just past the end of the competition.
    clock += GameMissionLogic::RemainedTime() + 1;  // the rest after the competition
    engine::Engine::Advance(1.0, 0.02f);
    ASSERT_EQ(GameMissionLogic::Current()->Type, MissionType::Free);
    EXPECT_EQ(PlayInfo::GetPlayerRank(), 0);
    // Exactly one request: a second of updates after the end must not pay the reward twice.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rank, 0);
    EXPECT_EQ(shown[0].coins, expected.coins);
    // Keeps the comparisons of coins from passing on a reward of nothing.
    EXPECT_GT(expected.coins, 0);
    EXPECT_EQ(Profile::Coins().value - coins, shown[0].coins);
    EXPECT_EQ(Profile::Gems().value - gold, shown[0].gems);
    EXPECT_EQ(Profile::Keys().value - keys, shown[0].keys);
    EconomyPopups::openReward = nullptr;
}

}  // namespace
}  // namespace game
