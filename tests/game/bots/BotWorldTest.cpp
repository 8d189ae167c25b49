// Bots in the room's headless playground: the real scene, assembled cars, the Autopilot and the
// mission clock, stepped on a test clock with no server. Each check plays what a room would see.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/account/TimeManager.h"
#include "game/bots/BotWorld.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/PlaygroundRoutes.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/session/PlayInfo.h"
#include "game/session/Player.h"

namespace game::bots {
namespace {

class BotWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TimeManager::ResetForTests();
        TimeManager::SetDeviceClockForTests([this] { return clock; });
        world = std::make_unique<BotWorld>(0);
        world->SetAlwaysPlaying(true);
    }
    void TearDown() override {
        world.reset();
        GameMissionLogic::ResetForTests();
        PlayInfo::ResetForTests();
        TimeManager::ResetForTests();
    }
    // The clock at `into` seconds of `type`'s competition.
    void StartMission(MissionType type, int into = 1) {
        for (const auto& m : GameMissionLogic::Missions())
            if (m.Type == type) clock = 1950LL * 1000 + m.StartTime + into;
        Run(0.6);
        ASSERT_EQ(world->Mission(), type);
    }
    BotBrain* Add(BotSkill skill, int seat) {
        BotIdentity who = MakeBotIdentity(random);
        BotBrain* brain = world->AddBot(who, skill, seat, random());
        EXPECT_NE(brain, nullptr);
        return brain;
    }
    // Steps 60 frames a second of game time; `each` after every frame, stopping early when it says so.
    void Run(double seconds, const std::function<bool()>& each = nullptr) {
        const float dt = 1.0f / 60.0f;
        for (double t = 0; t < seconds; t += dt) {
            now += dt;
            elapsed += dt;
            if (elapsed >= 1.0) elapsed -= 1.0, ++clock;
            world->Step(now, dt);
            if (each && each()) return;
        }
    }

    struct MatchResult PlayMatch(unsigned seed, BotSkill side0, BotSkill side1);
    // One bot alone from the Speedroad's start (no other car helps or hinders it), timed to the
    // checkpoint three quarters round (the competition ends before an easy bot's lap does); `setup`
    // changes the bot's driving first. 1e9 when it never gets there.
    double SpeedroadSplit(BotSkill skill, const std::function<void(BotBrain*)>& setup = nullptr) {
        const auto* road = PlaygroundRoutes::Get().Road("Speedroad");
        EXPECT_NE(road, nullptr);
        if (road == nullptr) return 1e9;
        const int mark = static_cast<int>(road->size()) * 3 / 4;
        StartMission(MissionType::Speedroad);
        BotBrain* bot = Add(skill, 1);
        if (setup) setup(bot);
        double seconds = 0.0;
        Run(55.0, [&] {
            seconds += 1.0 / 60.0;
            return bot->GetPlayer()->stats.checkpoints >= mark;
        });
        const bool there = bot->GetPlayer()->stats.checkpoints >= mark;
        world->RemoveBot(bot);
        Run(0.1);
        return there ? seconds : 1e9;
    }

    std::int64_t clock = 1950LL * 1000;
    double now = 0.0, elapsed = 0.0;
    std::mt19937 random{11};
    std::unique_ptr<BotWorld> world;
};

TEST_F(BotWorldTest, BotsScoreInEveryKindOfMission) {
    // Three bots share each mission's route and spots, so one may crowd out another at times (the
    // pins go to whoever touches them first): every mission needs a scorer, every bot most missions.
    const struct {
        MissionType mission;
        double seconds;
    } cases[] = {
        {MissionType::Basket, 60}, {MissionType::Bowling, 40},  {MissionType::Collectible, 40},
        {MissionType::Attack, 40}, {MissionType::Drift, 40},    {MissionType::Jump, 40},
        {MissionType::Speed, 30},  {MissionType::Distance, 20}, {MissionType::Speedroad, 40},
    };
    std::vector<BotBrain*> bots;
    for (int seat = 1; seat <= 3; ++seat) bots.push_back(Add(BotSkill::Normal, seat));
    std::vector<int> scoredIn(bots.size(), 0);
    for (const auto& c : cases) {
        StartMission(c.mission);
        auto scorers = [&] {
            int n = 0;
            for (BotBrain* b : bots) n += b->GetPlayer()->stats.score > 0.0f ? 1 : 0;
            return n;
        };
        Run(c.seconds, [&] { return scorers() == static_cast<int>(bots.size()); });
        for (std::size_t i = 0; i < bots.size(); ++i) {
            const PlayerStats& stats = bots[i]->GetPlayer()->stats;
            scoredIn[i] += stats.score > 0.0f ? 1 : 0;
            std::printf("%s: bot %zu score %.2f, put back %d times\n",
                        std::string(MissionTypeName(c.mission)).c_str(), i, stats.score, bots[i]->Respawns());
        }
        EXPECT_GT(scorers(), 0) << MissionTypeName(c.mission);
    }
    for (std::size_t i = 0; i < bots.size(); ++i) EXPECT_GE(scoredIn[i], 6) << "bot " << i;
}

TEST_F(BotWorldTest, StuckFlippedAndFallenCarsAreBackWithinTheLimit) {
    StartMission(MissionType::Speed);
    BotBrain* bot = Add(BotSkill::Normal, 1);
    Run(3.0);
    engine::CarController* car = bot->Car();
    engine::RigidBody* body = car->Body();
    ASSERT_NE(body, nullptr);
    struct Case {
        const char* what;
        std::function<void()> put;
        // An outside hand every frame until the car is put back, as a car wedged somewhere is held.
        std::function<void(const glm::vec3& pin)> hold;
    } cases[] = {
        {"on its roof",
         [&] {
             car->Transport(car->GetTransform().Position() + glm::vec3(0, 1.5f, 0),
                            glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1)));
         }},
        {"below the map", [&] { car->Transport(glm::vec3(0, -60, 0), glm::quat(1, 0, 0, 0)); }},
        {"held in place", [] {},
         [&](const glm::vec3& pin) { car->Transport(pin, car->GetTransform().Rotation()); }},
        // Wedged in a knot of cars: it rocks back and forth at walking pace and gets nowhere.
        {"rocking in place", [] {},
         [&](const glm::vec3&) {
             const float way = std::fmod(now, 1.0) < 0.5 ? 3.0f : -3.0f;
             body->SetVelocity(car->GetTransform().Forward() * way);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = bot->Respawns();
        c.put();
        const glm::vec3 pin = car->GetTransform().Position();
        float worst = 0.0f;
        Run(6.0, [&] {
            if (c.hold && bot->Respawns() == before) c.hold(pin);
            worst = std::max(worst, bot->StuckSeconds());
            return false;
        });
        // Held, only putting the car back frees it; a flipped car may also be righted by its Autopilot.
        if (c.hold) EXPECT_GT(bot->Respawns(), before);
        EXPECT_LT(worst, 2.5f);
        const auto& t = car->GetTransform();
        EXPECT_GT(t.Position().y, -5.0f);
        EXPECT_GT((t.Rotation() * glm::vec3(0, 1, 0)).y, 0.5f);
    }
}

TEST_F(BotWorldTest, InRestPeriodsBotsDriveAroundAndPark) {
    StartMission(MissionType::Free);
    std::vector<BotBrain*> bots{Add(BotSkill::Normal, 1), Add(BotSkill::Normal, 2)};
    Run(1.0);
    std::vector<glm::vec3> from;
    for (BotBrain* b : bots) from.push_back(b->Car()->GetTransform().Position());
    std::vector<float> farthest(bots.size(), 0.0f), parked(bots.size(), 0.0f);
    Run(45.0, [&] {
        for (std::size_t i = 0; i < bots.size(); ++i) {
            const glm::vec3 p = bots[i]->Car()->GetTransform().Position();
            farthest[i] = std::max(farthest[i], glm::length(p - from[i]));
            if (bots[i]->Car()->Speed() < 1.0f) parked[i] += 1.0f / 60.0f;
        }
        return false;
    });
    for (std::size_t i = 0; i < bots.size(); ++i) {
        EXPECT_GT(farthest[i], 15.0f) << "bot " << i;
        EXPECT_GT(parked[i], 3.0f) << "bot " << i;
    }
}

TEST_F(BotWorldTest, AHumanDrivingIsACarBotsMeetAndRam) {
    StartMission(MissionType::Attack);
    BotBrain* bot = Add(BotSkill::Normal, 1);
    world->SetAlwaysPlaying(false);
    Run(1.0);
    // A human standing beside the ramming start, clear of the sweeper turning in the arena's middle,
    // reporting motion every frame as a driving player does. The bot has to turn to face them: a car
    // that went flat out at once circled them for good.
    const SpawnPoint* start = [&] {
        engine::Space::Enter room(world->RoomSpace());
        return SpawnPoint::Find(MissionType::Attack);
    }();
    ASSERT_NE(start, nullptr);
    const glm::vec3 human = start->GetTransform().Position() + start->GetTransform().Right() * 25.0f;
    auto report = [&] { world->SeeHumanCar(0, human, glm::quat(1, 0, 0, 0), glm::vec3(0.0f), now); };
    Run(20.0, [&] {
        report();
        return bot->GetPlayer()->stats.attack > 0.0f;
    });
    EXPECT_TRUE(world->Playing());
    EXPECT_GT(bot->GetPlayer()->stats.attack, 0.0f);
    EXPECT_EQ(world->HumanCars()->Count(), 1);
    // Silent, the human is gone from the world, and the bots park.
    Run(BotWorld::kParkAfter + 0.5);
    EXPECT_EQ(world->HumanCars()->Count(), 0);
    EXPECT_FALSE(world->Playing());
}

TEST_F(BotWorldTest, SkillSetsTheTopSpeed) {
    // One bot at a time on the straight, so no crash lends either of them speed.
    std::map<BotSkill, float> top;
    for (BotSkill skill : {BotSkill::Easy, BotSkill::Hard}) {
        StartMission(MissionType::Speed);
        BotBrain* bot = Add(skill, 1);
        Run(25.0);
        top[skill] = bot->GetPlayer()->stats.speed;
        world->RemoveBot(bot);
        Run(0.1);
    }
    std::printf("speed run: easy %.1f km/h, hard %.1f km/h\n", top[BotSkill::Easy], top[BotSkill::Hard]);
    EXPECT_LE(top[BotSkill::Easy], TraitsOf(BotSkill::Easy).topSpeedKmh + 10.0f);
    EXPECT_GT(top[BotSkill::Easy], TraitsOf(BotSkill::Easy).topSpeedKmh * 0.8f);
    EXPECT_GT(top[BotSkill::Hard], top[BotSkill::Easy] + 40.0f);
}

TEST_F(BotWorldTest, TheChaserGoesForTheBallAndNobodyScoresAnOwnGoal) {
    StartMission(MissionType::Soccer);
    std::vector<BotBrain*> bots{Add(BotSkill::Normal, 1)};
    const Pitch& pitch = world->GetPitch();
    // A goal is scored into the goal nearest the ball when its scorer's count goes up.
    auto checkGoals = [&](std::vector<int>& counts) {
        for (std::size_t i = 0; i < bots.size(); ++i) {
            const int now = bots[i]->GetPlayer()->stats.soccer;
            if (now == counts[i]) continue;
            counts[i] = now;
            const glm::vec3 ball = world->BallPosition();
            const glm::vec3 own = pitch.OwnGoal(bots[i]->Side());
            const glm::vec3 attacked = pitch.AttackedGoal(bots[i]->Side());
            EXPECT_LT(glm::length(ball - attacked), glm::length(ball - own)) << "own goal by seat " << i + 1;
        }
    };
    // The scripted case, while the ball is still untouched (a hit brings it back to its spot 5 s later):
    // the ball just in front of a lone bot's own goal, the bot between the ball and the goal it
    // attacks, facing its own goal. It must come round, not push the ball in.
    Run(0.5);
    const int side = bots[0]->Side();
    const glm::vec3 own = pitch.OwnGoal(side);
    const glm::vec3 towards = glm::normalize(pitch.AttackedGoal(side) - own);
    const glm::vec3 ballSpot = own + towards * 16.0f + glm::vec3(0, 1.3f, 0);
    engine::RigidBody* ball = world->Ball();
    ASSERT_NE(ball, nullptr);
    ball->GetNode().GetTransform().SetPosition(ballSpot);
    ball->SetVelocity(glm::vec3(0.0f));
    const glm::vec3 carSpot = ballSpot + towards * 14.0f;
    bots[0]->Car()->Transport(glm::vec3(carSpot.x, 0.5f, carSpot.z),
                              glm::quatLookAt(-towards, glm::vec3(0, 1, 0)));
    float ballFromOwn = 1e9f;
    std::vector<int> counts(bots.size(), 0);
    Run(20.0, [&] {
        checkGoals(counts);
        ballFromOwn = std::min(
            ballFromOwn, glm::length(glm::vec3(world->BallPosition().x, 0, world->BallPosition().z) - own));
        return false;
    });
    EXPECT_GT(ballFromOwn, 8.0f);
    EXPECT_GT(glm::length(world->BallPosition() - ballSpot), 3.0f) << "the chaser never struck the ball";

    // In open play with three more: one chaser a side, and it reaches the ball.
    for (int seat = 2; seat <= 4; ++seat) bots.push_back(Add(BotSkill::Normal, seat));
    Run(1.0);
    for (int side = 0; side < 2; ++side) {
        int chasers = 0;
        for (BotBrain* b : bots) chasers += b->Side() == side && b->Role() == FootballRole::Chaser ? 1 : 0;
        EXPECT_EQ(chasers, 1) << "side " << side;
    }
    // The car's middle is about 3.5 m from the ball's when they touch; and a touched ball moves.
    float nearest = 1e9f, fastestBall = 0.0f;
    Run(20.0, [&] {
        for (BotBrain* b : bots)
            if (b->Role() == FootballRole::Chaser)
                nearest = std::min(nearest,
                                   glm::length(b->Car()->GetTransform().Position() - world->BallPosition()));
        fastestBall = std::max(fastestBall, glm::length(world->Ball()->Velocity()));
        return false;
    });
    EXPECT_LT(nearest, 4.5f);
    EXPECT_GT(fastestBall, 3.0f);
}

TEST_F(BotWorldTest, TheSkillLevelsDriveTheSpeedroadInMeasurablyDifferentTimes) {
    std::map<BotSkill, double> split;
    for (BotSkill skill : {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard})
        split[skill] = SpeedroadSplit(skill);
    std::printf("Speedroad to the three-quarter checkpoint: easy %.1f s, normal %.1f s, hard %.1f s\n",
                split[BotSkill::Easy], split[BotSkill::Normal], split[BotSkill::Hard]);
    EXPECT_LT(split[BotSkill::Easy], 55.0);
    EXPECT_LT(split[BotSkill::Hard] * 1.1, split[BotSkill::Normal]);
    EXPECT_LT(split[BotSkill::Normal] * 1.1, split[BotSkill::Easy]);
}

// Goals per side of one 90 s match of four a side, the sides' skills as given, the seats' cars and
// starts drawn from `seed`; the cars put back in it too.
struct MatchResult {
    int goals[2] = {0, 0};
    int respawns = 0;
};

MatchResult BotWorldTest::PlayMatch(unsigned seed, BotSkill side0, BotSkill side1) {
    random.seed(seed);
    world.reset();
    world = std::make_unique<BotWorld>(0);
    world->SetAlwaysPlaying(true);
    MatchResult r;
    StartMission(MissionType::Soccer);
    std::vector<BotBrain*> bots;
    // Odd seats play on side 1.
    for (int seat = 1; seat <= 8; ++seat) bots.push_back(Add(seat % 2 == 0 ? side0 : side1, seat));
    Run(90.0);
    for (BotBrain* b : bots) r.goals[b->Side()] += b->GetPlayer()->stats.soccer, r.respawns += b->Respawns();
    return r;
}

TEST_F(BotWorldTest, InEightBotMatchesBothSidesScore) {
    // Every touch sends the ball back to its spot 5 s later, so goals come from quick, clean strikes:
    // the bots take turns at the kick-off and leave a ball alone that cannot score before its reset.
    // Enough matches that one unlucky match does not decide it.
    const int matches = 24;
    int both = 0, any = 0, respawns = 0, goals[2] = {0, 0};
    for (int match = 0; match < matches; ++match) {
        const MatchResult r =
            PlayMatch(100 + static_cast<unsigned>(match), BotSkill::Normal, BotSkill::Normal);
        ASSERT_NO_FATAL_FAILURE();
        std::printf("match %d: side 0 scored %d, side 1 scored %d; cars put back %d times\n", match,
                    r.goals[0], r.goals[1], r.respawns);
        both += r.goals[0] > 0 && r.goals[1] > 0 ? 1 : 0;
        any += r.goals[0] + r.goals[1] > 0 ? 1 : 0;
        respawns += r.respawns;
        goals[0] += r.goals[0], goals[1] += r.goals[1];
    }
    std::printf(
        "goals: side 0 %d, side 1 %d; both sides scored in %d of %d matches, somebody in %d; %.1f "
        "cars put back a match\n",
        goals[0], goals[1], both, matches, any, static_cast<double>(respawns) / matches);
    // Over six seed sets of 24 both sides scored in 12-18 matches (two in three), somebody in 21-24,
    // about 3 cars put back a match. Before the wings waited near the goal for the next ball and the
    // back of the kept goal stood wider, both sides scored in 11-14 of 24; before the sides started
    // fair, took turns at the kick-off and played off the walls, in one match in four.
    EXPECT_GE(both * 2, matches);
    EXPECT_GE(any * 4, matches * 3);
    EXPECT_GT(goals[0], 0);
    EXPECT_GT(goals[1], 0);
    EXPECT_LT(respawns, matches * 5);
}

TEST_F(BotWorldTest, TheSkillLevelsScoreMeasurablyDifferentlyInFootball) {
    // Each pair of skills plays four times, each skill twice on each side (the pitch has a keeper at
    // one end only), so every skill plays eight matches.
    const std::pair<BotSkill, BotSkill> pairs[] = {{BotSkill::Hard, BotSkill::Easy},
                                                   {BotSkill::Hard, BotSkill::Normal},
                                                   {BotSkill::Normal, BotSkill::Easy}};
    std::map<BotSkill, int> goals, played;
    unsigned seed = 200;
    for (const auto& [a, b] : pairs)
        for (int play = 0; play < 4; ++play) {
            const BotSkill side0 = play % 2 == 0 ? a : b, side1 = play % 2 == 0 ? b : a;
            const MatchResult r = PlayMatch(seed++, side0, side1);
            ASSERT_NO_FATAL_FAILURE();
            goals[side0] += r.goals[0], goals[side1] += r.goals[1];
            ++played[side0], ++played[side1];
        }
    std::printf("| Skill | Matches | Goals | Goals a match |\n|---|---|---|---|\n");
    for (BotSkill skill : {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard})
        std::printf("| %s | %d | %d | %.2f |\n", BotSkillName(skill), played[skill], goals[skill],
                    static_cast<double>(goals[skill]) / std::max(1, played[skill]));
    EXPECT_GT(goals[BotSkill::Hard], goals[BotSkill::Easy]);
}

}  // namespace
}  // namespace game::bots
