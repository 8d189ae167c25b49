// The rules of the playground's mission objects: spawn squares, checkpoint allowances, pin points,
// the ball's reset timing, goals, coins and their rebirth, and the indicators' show counts.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Settings.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "game/gameplay/CarOwner.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/MissionBowling.h"
#include "game/gameplay/MissionCheckpoint.h"
#include "game/gameplay/MissionGoal.h"
#include "game/gameplay/MissionIndicator.h"
#include "game/gameplay/SceneCollectible.h"
#include "game/gameplay/SoccerBall.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/profile/Profile.h"
#include "game/session/PlayInfo.h"

namespace game {
namespace {

// Each test gets a fresh engine and empty settings, and clears the static game state afterwards.
// The tests mostly call the trigger and collision handlers directly, with cars and hits made by
// the helpers below, so no physics contact has to happen.
class MissionObjectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Init();
        // Saved settings go too: the indicator test expects a stored show count of exactly 2, and
        // a count left by an earlier run would hide the marker too soon.
        engine::Settings::DeleteAll();
        Profile::ResetForTests();
    }
    void TearDown() override {
        engine::Engine::Reset();
        // The current mission, the local player and the profile are static, so points, coins or a
        // mission set by one test would otherwise reach the next.
        GameMissionLogic::ResetForTests();
        PlayInfo::ResetForTests();
        Profile::ResetForTests();
    }

    // A car of `player`: its root on the Vehicles layer with the owner, and the sensor trigger under it.
    engine::Collider& MakeCar(const PlayerPtr& player) {
        auto car = engine::Node::Create("Car");
        car->SetLayer(engine::Layers::Vehicles);
        car->AddComponent<CarOwner>()->owner = player;
        auto sensor = engine::Node::Create("Sensor", car.get());
        sensor->SetLayer(engine::Layers::Vehicles);
        auto* trigger = sensor->AddComponent<engine::BoxCollider>();
        trigger->SetTrigger(true);
        // The caller gets only a reference to the trigger. Keeping the root here keeps the car
        // alive for the whole test, and past the engine's reset in TearDown, because the fixture's
        // members go last.
        cars.push_back(car);
        return *trigger;
    }
    // The collider is the sensor but the node is its parent, the car's root, which is where the
    // CarOwner sits. The impulse may stay zero where only the touch matters, as with the ball.
    engine::Collision HitBy(engine::Collider& car, glm::vec3 impulse = glm::vec3(0.0f)) {
        engine::Collision c;
        c.collider = &car;
        c.node = car.GetNode().Parent();
        c.impulse = impulse;
        return c;
    }
    std::vector<std::shared_ptr<engine::Node>> cars;
};

TEST_F(MissionObjectsTest, SpawnSquareDecidesWhetherACarIsAway) {
    EXPECT_TRUE(SpawnPoint::Validate(MissionType::Soccer, glm::vec3(0.0f)));  // no points: nothing to guard
    glm::vec3 p;
    glm::quat r;
    EXPECT_FALSE(SpawnPoint::Get(MissionType::Soccer, p, r));

    auto free = engine::Node::Create("FreeSpawn");
    // The other point stands far off, so a soccer spawn taken from it by mistake would land near
    // 100 and fail the bounds checked below.
    free->GetTransform().SetPosition(glm::vec3(100.0f, 0.0f, 100.0f));
    free->AddComponent<SpawnPoint>()->missionType = MissionType::Free;
    auto soccer = engine::Node::Create("SoccerSpawn");
    soccer->AddComponent<SpawnPoint>()->missionType = MissionType::Soccer;
    // The square reaches 5 to each side of the point, edges included: 4 is inside, 6 and -6 are
    // away. The last row sits on two edges at once and 3 up, and is not away, so height does not
    // count.
    struct Case {
        glm::vec3 position;
        bool away;
    } cases[] = {{{4, 0, 0}, false}, {{6, 0, 0}, true}, {{0, 0, -6}, true}, {{-5, 3, 5}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(SpawnPoint::Validate(MissionType::Soccer, c.position), c.away)
            << c.position.x << "," << c.position.z;

    // Fifty draws, since a single place inside the bounds would show little. The bounds of -5 to 4
    // lie within the square tested above, so a car just spawned does not count as away, and the
    // height stays that of the point.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(SpawnPoint::Get(MissionType::Soccer, p, r));
        EXPECT_GE(p.x, -5.0f);
        EXPECT_LE(p.x, 4.0f);
        EXPECT_GE(p.z, -5.0f);
        EXPECT_LE(p.z, 4.0f);
        EXPECT_EQ(p.y, 0.0f);
    }
    // A mission without its own point still gets one of the others.
    ASSERT_TRUE(SpawnPoint::Get(MissionType::Bigloop, p, r));
    // The test still holds a pointer to the soccer node, so the point has to leave the list
    // through the destroy and the step, not because its last owner went. Only the free point is
    // left.
    engine::Destroy(soccer.get());
    engine::Engine::Step(0.02f);
    EXPECT_EQ(SpawnPoint::all().size(), 1u);
}

TEST_F(MissionObjectsTest, CheckpointsCountOnlyAheadWithinTheRoadsAllowance) {
    // A checkpoint counts when the player drives that road's mission, the number is higher than
    // the one reached, and the step is within the road's allowance. From 3 to 7 is a step of 4:
    // Speedroad allows 5 and takes it, Offroad allows 3 and keeps the player at 3.
    struct Case {
        MissionType road;
        MissionType playerMission;
        int before, number, after;
    } cases[] = {
        {MissionType::Speedroad, MissionType::Speedroad, 3, 7, 7},  // step 4 <= 5
        {MissionType::Offroad, MissionType::Offroad, 3, 7, 3},      // step 4 > 3: a short cut
        {MissionType::Offroad, MissionType::Offroad, 3, 6, 6},
        {MissionType::Speedroad, MissionType::Speedroad, 5, 2, 5},  // driving backwards
        {MissionType::Speedroad, MissionType::Speedroad, 5, 5, 5},
        {MissionType::Skyroad, MissionType::Bigloop, 0, 1, 0},  // another road's checkpoint
        {MissionType::Bigloop, MissionType::Bigloop, 0, 3, 3},
    };
    for (const auto& c : cases) {
        PlayerStats stats;
        stats.mission = c.playerMission;
        stats.checkpoints = c.before;
        MissionCheckpoint::Count(stats, c.road, c.number);
        EXPECT_EQ(stats.checkpoints, c.after)
            << MissionTypeName(c.road) << " " << c.before << "->" << c.number;
    }

    // In the scene: the number is the place among the siblings; only the local car's sensor counts.
    auto road = engine::Node::Create("Speedroad");
    std::vector<MissionCheckpoint*> gates;
    for (int i = 0; i < 4; ++i) {
        auto gate = engine::Node::Create("C" + std::to_string(i), road.get());
        gates.push_back(gate->AddComponent<MissionCheckpoint>());
    }
    // The gates have their numbers only once the scene has stepped. Four siblings are numbered
    // from 0, so the last one is 3.
    engine::Engine::Step(0.02f);
    EXPECT_EQ(gates[3]->number, 3);
    // The local player must be on this road's mission, or the gate would ignore its car as in the
    // Bigloop row above. Gate 2 is then a step of 2 from 0, well within Speedroad's 5.
    PlayInfo::player->stats.mission = MissionType::Speedroad;
    auto remote = std::make_shared<Player>();
    gates[2]->OnTriggerEnter(MakeCar(remote));
    EXPECT_EQ(PlayInfo::player->stats.checkpoints, 0);
    gates[2]->OnTriggerEnter(MakeCar(PlayInfo::player));
    EXPECT_EQ(PlayInfo::player->stats.checkpoints, 2);

    // Only the order among the siblings turns round and the names stay with their nodes, so C3
    // comes first. As a gate's number is its place, this is how a road gets driven the other way.
    CheckpointTools::ReverseChilderen(*road);
    EXPECT_EQ(road->Child(0)->Name(), "C3");
    EXPECT_EQ(road->Child(3)->Name(), "C0");
}

TEST_F(MissionObjectsTest, PinPointsAreTheImpulseInWholeThousands) {
    // The impulse is rounded to a whole number first and then divided by 1000 without rounding. So
    // 999.5 becomes 1000 and gives 1, while 999.4 becomes 999 and gives 0; rounding the thousands
    // instead would give 1 for both.
    struct Case {
        float impulse;
        int points;
    } cases[] = {{2499.6f, 2}, {999.4f, 0}, {999.5f, 1}, {1000.0f, 1}, {0.0f, 0}, {12000.0f, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(MissionBowling::PointsFor(glm::vec3(0.0f, 0.0f, c.impulse)), c.points) << c.impulse;

    // A car knocks a pin, which knocks another: both score for the car's driver, once each.
    auto first = engine::Node::Create("Pin1");
    auto* pin1 = first->AddComponent<MissionBowling>();
    auto second = engine::Node::Create("Pin2");
    second->SetLayer(engine::Layers::Bowling);
    auto* pin2 = second->AddComponent<MissionBowling>();
    first->SetLayer(engine::Layers::Bowling);
    // The pin is placed before the first step, because this is the spot it must return to at the
    // end of the test.
    first->GetTransform().SetPosition(glm::vec3(1.0f, 0.0f, 2.0f));
    engine::Engine::Step(0.02f);
    auto& car = MakeCar(PlayInfo::player);
    // The first hit of 3000 gives the pin an owner and 3 points. The second finds the owner set
    // and adds nothing, otherwise the total would be 6.
    pin1->OnCollisionEnter(HitBy(car, glm::vec3(3000.0f, 0.0f, 0.0f)));
    pin1->OnCollisionEnter(HitBy(car, glm::vec3(3000.0f, 0.0f, 0.0f)));  // owned already
    EXPECT_EQ(PlayInfo::player->stats.bowling, 3);
    // The hit names only the first pin's node and no car, so the driver has to come from that
    // pin's owner. An impulse of 1500 is worth 1 point, which brings the total from 3 to 4.
    engine::Collision pinHit;
    pinHit.node = first.get();
    pinHit.impulse = glm::vec3(0.0f, 1500.0f, 0.0f);
    pin2->OnCollisionEnter(pinHit);
    EXPECT_EQ(PlayInfo::player->stats.bowling, 4);

    // Knocked over and left lying, the pin stands up again after 5 s.
    first->GetTransform().SetPosition(glm::vec3(9.0f, 0.0f, 9.0f));
    // The checks at 4.8 s and 5.2 s lie on either side of the 5 s limit, with room for the 0.02 s
    // steps. The owner is a weak pointer and the player is still alive, so an expired owner means
    // that the pin let go of it.
    engine::Engine::Advance(4.8, 0.02f);
    EXPECT_FALSE(pin1->owner.expired());
    engine::Engine::Advance(0.4, 0.02f);
    EXPECT_TRUE(pin1->owner.expired());
    EXPECT_EQ(first->GetTransform().Position(), glm::vec3(1.0f, 0.0f, 2.0f));
}

TEST_F(MissionObjectsTest, TheBallResetsFiveSecondsAfterEachHitAndGoalsNeedAnOwner) {
    GameMission soccer(MissionType::Soccer, 120, 5, 1, 1);
    // The current mission decides the ball's waiting time, so it is set before the first hit. The
    // logic gets the address of a local object, which must live as long as it is current.
    GameMissionLogic::SetCurrentForTests(&soccer);
    auto node = engine::Node::Create("Ball");
    node->SetLayer(engine::Layers::Ball);
    node->GetTransform().SetPosition(glm::vec3(0.0f, 1.0f, 0.0f));
    auto* ball = node->AddComponent<SoccerBall>();
    auto goalNode = engine::Node::Create("Goal");
    auto* goal = goalNode->AddComponent<MissionGoal>();
    auto* ballCollider = node->AddComponent<engine::SphereCollider>();
    engine::Engine::Step(0.02f);

    goal->OnTriggerEnter(*ballCollider);  // nobody touched it yet
    EXPECT_EQ(PlayInfo::player->stats.soccer, 0);

    auto& car = MakeCar(PlayInfo::player);
    // Each hit starts its own wait, and a later hit does not cancel or extend an earlier one. With
    // hits at 0 s and 3 s, the count is 0 at 4.9 s, 1 at 5.2 s, still 1 at 7.8 s and 2 at 8.1 s.
    ball->OnCollisionEnter(HitBy(car));
    engine::Engine::Advance(3.0, 0.02f);
    ball->OnCollisionEnter(HitBy(car));
    engine::Engine::Advance(1.9, 0.02f);
    EXPECT_EQ(ball->ResetCount(), 0);
    engine::Engine::Advance(0.3, 0.02f);  // 5 s after the first hit
    EXPECT_EQ(ball->ResetCount(), 1);
    engine::Engine::Advance(2.6, 0.02f);
    EXPECT_EQ(ball->ResetCount(), 1);
    engine::Engine::Advance(0.3, 0.02f);  // 5 s after the second
    EXPECT_EQ(ball->ResetCount(), 2);
    EXPECT_EQ(node->GetTransform().Position(), glm::vec3(0.0f, 1.0f, 0.0f));

    // The ball has been reset twice by now and still scores for the driver, so a reset keeps the
    // owner. It is the goal that clears it, which is why the next entry without a touch pays
    // nothing.
    goal->OnTriggerEnter(*ballCollider);
    EXPECT_EQ(PlayInfo::player->stats.soccer, 1);
    EXPECT_EQ(ball->OwnerPlayer(), nullptr);
    goal->OnTriggerEnter(*ballCollider);  // the same ball again without a new touch
    EXPECT_EQ(PlayInfo::player->stats.soccer, 1);

    // Outside the football mission a touched ball waits 15 s.
    GameMissionLogic::SetCurrentForTests(nullptr);
    ball->OnCollisionEnter(HitBy(car));
    engine::Engine::Advance(14.8, 0.05f);
    EXPECT_EQ(ball->ResetCount(), 2);
    engine::Engine::Advance(0.4, 0.05f);
    EXPECT_EQ(ball->ResetCount(), 3);
}

TEST_F(MissionObjectsTest, CoinsPayTheLocalPlayerAndComeBack) {
    // The type picks both the worth of one piece and the purse it goes to: 2 Gold make 200 points
    // and 2 gems, 3 Money make 3 points and 3 coins, 1 Jeton makes 1000 points and 1 key.
    struct Case {
        SceneCollectible_Resources::Type type;
        int amount, points, money, gold, keys;
    } cases[] = {{SceneCollectible_Resources::Type::Gold, 2, 200, 0, 2, 0},
                 {SceneCollectible_Resources::Type::Money, 3, 3, 3, 0, 0},
                 {SceneCollectible_Resources::Type::Jeton, 1, 1000, 0, 0, 1}};
    for (const auto& c : cases) {
        Profile::ResetForTests();
        PlayInfo::player->stats.collectible = 0;
        auto node = engine::Node::Create("Coin");
        auto* coin = node->AddComponent<SceneCollectible_Resources>();
        coin->type = c.type;
        coin->amount = static_cast<std::uint16_t>(c.amount);
        coin->rebornTime = 10;
        // The balances are read after the reset and compared as differences, so a profile that
        // starts with something in its purses does not upset the sums.
        const int money = Profile::Coins().value, gold = Profile::Gems().value, keys = Profile::Keys().value;
        coin->OnTriggerEnter(MakeCar(PlayInfo::player));
        coin->OnTriggerEnter(MakeCar(PlayInfo::player));  // collected already
        EXPECT_EQ(PlayInfo::player->stats.collectible, c.points);
        EXPECT_EQ(Profile::Coins().value - money, c.money);
        EXPECT_EQ(Profile::Gems().value - gold, c.gold);
        EXPECT_EQ(Profile::Keys().value - keys, c.keys);
        engine::Destroy(node.get());
    }

    // The ball (no car) leaves a coin alone; a remote car takes it without credit; it is back after
    // its rebirth time.
    auto node = engine::Node::Create("Coin");
    auto visual = engine::Node::Create("Visual", node.get());
    auto* coin = node->AddComponent<SceneCollectible_Resources>();
    coin->rebornTime = 10;
    int hidden = 0, shown = 0;
    coin->onCollected.Add([&] { ++hidden; });
    coin->onReburn.Add([&] { ++shown; });
    auto ball = engine::Node::Create("Ball");
    coin->OnTriggerEnter(*ball->AddComponent<engine::SphereCollider>());
    EXPECT_FALSE(coin->collected);
    PlayInfo::player->stats.collectible = 0;
    coin->OnTriggerEnter(MakeCar(std::make_shared<Player>()));
    EXPECT_TRUE(coin->collected);
    EXPECT_EQ(PlayInfo::player->stats.collectible, 0);
    EXPECT_EQ(hidden, 1);
    // The coin is still away at 9.9 s and back at 10.1 s, on either side of its 10 s. The second
    // event fires once, when it returns.
    engine::Engine::Advance(9.9, 0.05f);
    EXPECT_TRUE(coin->collected);
    engine::Engine::Advance(0.2, 0.05f);
    EXPECT_FALSE(coin->collected);
    EXPECT_EQ(shown, 1);
}

TEST_F(MissionObjectsTest, AnIndicatorShowsForItsFirstRunsOnly) {
    auto node = engine::Node::Create("SoccerIndicator");
    auto marker = engine::Node::Create("Marker", node.get());
    // The marker starts hidden, so seeing it active can only come from the mission event. No step
    // runs in this test, so the indicator must be listening as soon as its component is added.
    marker->SetActive(false);
    auto* indicator = node->AddComponent<MissionIndicator>();
    indicator->missionType = MissionType::Soccer;
    indicator->numberOfShow = 2;
    indicator->indicator = engine::HandleOf(marker.get());
    const GameMission soccer(MissionType::Soccer, 120, 5, 1, 1), rest(MissionType::Free, 40, 0, 0, 0);

    std::vector<bool> shownPerRun;
    // A stored count below 2 shows the marker and adds one: run 0 takes it to 1, run 1 to 2, and
    // run 2 shows nothing and leaves it at 2. The indicator is the current one in all three runs,
    // even when its marker stays hidden, and the rest clears it.
    for (int run = 0; run < 3; ++run) {
        GameMissionLogic::OnNextMission().Invoke(soccer);
        EXPECT_EQ(MissionIndicator::Current(), indicator);
        shownPerRun.push_back(marker->ActiveSelf());
        GameMissionLogic::OnNextMission().Invoke(rest);
        EXPECT_EQ(MissionIndicator::Current(), nullptr);
        EXPECT_FALSE(marker->ActiveSelf());
    }
    EXPECT_EQ(shownPerRun, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(engine::Settings::GetInt("SoccerIndicator.TotalShows"), 2);
}

}  // namespace
}  // namespace game
