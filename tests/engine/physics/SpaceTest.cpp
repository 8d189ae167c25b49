// Two engine spaces in one process, as the bot host runs its rooms: each sees only its own nodes,
// bodies, routines and clocks, a frame may switch to another space and back, and a space can end while
// another goes on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Space.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/World.h"

namespace {

using engine::Engine;
using engine::Node;
using engine::Physics;
using engine::Space;
using engine::Time;
using engine::World;

// A routine that counts tenths of game seconds.
class Ticker : public engine::Component {
  public:
    int ticks = 0;
    void OnStart() override { StartRoutine(Tick()); }
    engine::Task<> Tick() {
        for (;;) {
            co_await engine::WaitSeconds(0.1);
            ++ticks;
        }
    }
};

// What a space holds after a ball was dropped in it with a ticker beside it.
struct Room {
    engine::RigidBody* ball = nullptr;
    Ticker* ticker = nullptr;
};

Room Populate(const std::string& name, float height) {
    // The same triangles in every space: the spaces share one Bullet mesh, which must outlive any one.
    auto ground = Node::Create(name + " ground");
    auto* mesh = ground->AddComponent<engine::MeshCollider>();
    const float l = 25.0f;
    mesh->vertices = {{-l, 0, -l}, {l, 0, -l}, {l, 0, l}, {-l, 0, l}};
    mesh->indices = {0, 2, 1, 0, 3, 2};
    auto ball = Node::Create(name + " ball");
    ball->GetTransform().SetPosition({0, height, 0});
    ball->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    Room room;
    room.ball = ball->AddComponent<engine::RigidBody>();
    room.ticker = ball->AddComponent<Ticker>();
    return room;
}

void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Step(Time::FixedDeltaTime());
}

TEST(SpaceTest, TwoSpacesSeeNeitherTheOthersNodesNorBodiesNorRoutinesNorTime) {
    Space a, b;
    Room inA, inB;
    int aTicks = 0;
    {
        Space::Enter enter(a);
        inA = Populate("a", 5.0f);
        Time::SetTimeScale(0.5f);
        Frames(50);
        aTicks = inA.ticker->ticks;
    }
    {
        Space::Enter enter(b);
        EXPECT_EQ(World::NodeCount(), 0u);
        EXPECT_EQ(World::FindNode("a ball"), nullptr);
        EXPECT_EQ(Physics::BodyCount(), 0);
        EXPECT_EQ(Physics::StepCount(), 0);
        EXPECT_EQ(engine::Scheduler::PendingCount(), 0u);
        EXPECT_EQ(Time::FrameCount(), 0);
        EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f) << "a's time scale stays in a";
        inB = Populate("b", 3.0f);
        Frames(100);
        EXPECT_EQ(World::FindNode("b ball"), &inB.ball->GetNode());
        EXPECT_EQ(Physics::BodyCount(), 1);
        EXPECT_EQ(Physics::ColliderCount(), 2);
    }
    Space::Enter enter(a);
    EXPECT_EQ(Time::FrameCount(), 50);
    EXPECT_NEAR(Time::GameTime(), 50 * 0.02 * 0.5, 1e-6);
    EXPECT_EQ(World::FindNode("b ball"), nullptr);
    EXPECT_EQ(Physics::BodyCount(), 1);
    EXPECT_GT(aTicks, 0);
    EXPECT_EQ(inA.ticker->ticks, aTicks) << "a's routine waits for a's game time, not b's frames";
    EXPECT_GT(inB.ticker->ticks, 10);
    // b's ball fell for two seconds on b's ground, a's for half a second: neither moved the other's.
    EXPECT_NEAR(inB.ball->GetTransform().Position().y, 0.5f, 0.1f);
    EXPECT_GT(inA.ball->GetTransform().Position().y, 0.5f);
    EXPECT_LT(inA.ball->GetTransform().Position().y, 5.0f);
}

// Steps another space from inside a component's update, as a host serving several rooms from one
// frame callback would.
class Switcher : public engine::Component {
  public:
    Space* other = nullptr;
    std::function<void()> inOther;
    int updates = 0;
    void OnUpdate() override {
        ++updates;
        Space::Enter enter(*other);
        inOther();
    }
};

class Counter : public engine::Component {
  public:
    int updates = 0;
    void OnUpdate() override { ++updates; }
};

TEST(SpaceTest, AFrameThatSwitchesToAnotherSpaceGoesOnInItsOwn) {
    Space a, b;
    Node* made = nullptr;
    Counter* after = nullptr;
    {
        Space::Enter enter(b);
        Populate("b", 3.0f);
    }
    Space::Enter enter(a);
    auto host = Node::Create("host");
    auto* switcher = host->AddComponent<Switcher>();
    after = Node::Create("after")->AddComponent<Counter>();
    switcher->other = &b;
    switcher->inOther = [&] {
        Engine::Step(Time::FixedDeltaTime());
        if (made == nullptr) made = Node::Create("made in b").get();
    };
    Frames(10);
    EXPECT_EQ(switcher->updates, 10);
    EXPECT_EQ(after->updates, 10) << "a's frame went on past the switch";
    EXPECT_EQ(Time::FrameCount(), 10);
    EXPECT_EQ(Physics::BodyCount(), 0);
    EXPECT_EQ(World::FindNode("made in b"), nullptr);
    Space::Enter back(b);
    EXPECT_EQ(World::FindNode("made in b"), made);
    EXPECT_EQ(Time::FrameCount(), 10);
    EXPECT_EQ(Physics::StepCount(), 10);
    EXPECT_EQ(Physics::BodyCount(), 1);
}

TEST(SpaceTest, ASpaceTornDownWhileAnotherRunsTakesOnlyItsOwn) {
    std::vector<std::string> warnings;
    auto sink = engine::Log::Subscribe([&](engine::LogLevel level, const std::string& line) {
        if (level >= engine::LogLevel::Warning) warnings.push_back(line);
    });
    Space b;
    Room inB;
    {
        Space::Enter enter(b);
        inB = Populate("b", 2.0f);
        Frames(5);
    }
    int bTicks = 0;
    {
        auto a = std::make_unique<Space>();
        Space::Enter enter(*a);
        Room inA = Populate("a", 10.0f);
        // Pending work of every kind dies with the space: a delayed destroy, routines, queued bodies.
        engine::Destroy(&inA.ticker->GetNode(), 5.0f);
        Populate("a2", 2.0f);
        Frames(20);
        {
            Space::Enter other(b);
            Frames(20);
            bTicks = inB.ticker->ticks;
        }
        a.reset();  // from inside its own scope, as a room ends while its host goes on
        EXPECT_EQ(&Space::Current(), &Space::Default()) << "an ended space is never current";
    }
    Space::Enter enter(b);
    Frames(100);
    EXPECT_EQ(Physics::BodyCount(), 1);
    EXPECT_GT(inB.ticker->ticks, bTicks) << "b's routines go on";
    EXPECT_NEAR(inB.ball->GetTransform().Position().y, 0.5f, 0.1f);
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.front());
    engine::Log::Unsubscribe(sink);
}

}  // namespace
