/*
 * Pins the order of phases in a frame and the clocks that drive them. A component, its routines
 * and two engine events all append to one trace, which is compared as a whole after each hand-made
 * step. The other tests count fixed steps and finished waits while the time scale changes. Time
 * settings and engine events are global, so each test sets the values it relies on and removes its
 * subscribers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/scene/Node.h"

namespace {

std::vector<std::string> trace;

// Logs a word for each lifecycle call. OnStart also launches three endless routines, each waiting
// for a different point of the frame, so the trace shows where routines resume between the
// callbacks.
class Recorder : public engine::Component {
  public:
    void OnCreate() override { trace.push_back("create"); }
    void OnEnable() override { trace.push_back("enable"); }
    void OnStart() override {
        trace.push_back("start");
        StartRoutine(Frames());
        StartRoutine(EndOfFrames());
        StartRoutine(Physics());
    }
    void OnFixedUpdate() override { trace.push_back("fixed"); }
    void OnUpdate() override { trace.push_back("update"); }
    void OnLateUpdate() override { trace.push_back("late"); }
    void OnDisable() override { trace.push_back("disable"); }
    void OnDestroy() override { trace.push_back("destroy"); }

    engine::Task<> Frames() {
        for (;;) {
            // Waiting comes before logging, so starting the routine leaves no entry; the first one
            // marks its first resumption.
            co_await engine::NextFrame();
            trace.push_back("routine");
        }
    }
    engine::Task<> EndOfFrames() {
        for (;;) {
            co_await engine::EndOfFrame();
            trace.push_back("endofframe");
        }
    }
    engine::Task<> Physics() {
        for (;;) {
            co_await engine::NextPhysicsStep();
            trace.push_back("afterphysics");
        }
    }
};

class FrameLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { trace.clear(); }
};

// The order of one frame is a contract (docs/architecture.md): this pins it.
TEST_F(FrameLoopTest, OneFrameRunsEveryPhaseInTheDocumentedOrder) {
    engine::Time::SetFixedDeltaTime(0.02f);
    auto physics = engine::Engine::OnPhysicsStep().Add([](float) { trace.push_back("physics"); });
    auto render = engine::Engine::OnBeforeRender().Add([] { trace.push_back("render"); });
    auto node = engine::Node::Create("n");
    node->AddComponent<Recorder>();
    // Creation and enabling happen inside AddComponent, while start waits for the next step.
    EXPECT_EQ(trace, (std::vector<std::string>{"create", "enable"}));

    trace.clear();
    engine::Engine::Step(0.02f);  // first frame: start, one fixed step; routines start in OnStart
    // The physics and end-of-frame routines already resume here, because their points in the frame
    // come after OnStart.
    EXPECT_EQ(trace, (std::vector<std::string>{"start", "fixed", "physics", "afterphysics", "update", "late",
                                               "render", "endofframe"}));

    trace.clear();
    engine::Engine::Step(0.02f);
    // A routine waiting for the next frame, started in the first frame, resumes only in this one.
    EXPECT_EQ(trace, (std::vector<std::string>{"fixed", "physics", "afterphysics", "update", "routine",
                                               "late", "render", "endofframe"}));

    trace.clear();
    // Destruction is deferred: the node still gets a whole frame, and disable and destroy follow
    // after its end.
    engine::Destroy(node.get());
    engine::Engine::Step(0.0f);  // no fixed step in a zero-length frame
    EXPECT_EQ(trace, (std::vector<std::string>{"update", "routine", "late", "render", "endofframe", "disable",
                                               "destroy"}));
    engine::Engine::OnPhysicsStep().Remove(physics);
    engine::Engine::OnBeforeRender().Remove(render);
}

TEST_F(FrameLoopTest, FixedStepsFollowGameTimeAndStopAtTimeScaleZero) {
    engine::Time::SetFixedDeltaTime(0.02f);
    int steps = 0;
    auto token = engine::Engine::OnPhysicsStep().Add([&](float) { ++steps; });
    engine::Engine::Step(0.1f);
    // 0.1 s of game time holds five steps of 0.02 s.
    EXPECT_EQ(steps, 5);
    engine::Time::SetTimeScale(0.0f);
    engine::Engine::Step(0.1f);
    EXPECT_EQ(steps, 5);
    // Game time stood still in the second step, while real time counted both.
    EXPECT_NEAR(engine::Time::GameTime(), 0.1, 1e-6);
    EXPECT_NEAR(engine::Time::RealtimeSinceStartup(), 0.2, 1e-6);
    engine::Time::SetTimeScale(0.5f);
    engine::Engine::Step(0.08f);
    // 0.08 s at half speed is 0.04 s of game time, so two more steps.
    EXPECT_EQ(steps, 7);
    // A very long frame is capped instead of spiralling.
    engine::Time::SetTimeScale(1.0f);
    // Ten seconds would call for 500 fixed steps; the cap bounds the work done in one frame.
    engine::Engine::Step(10.0f);
    EXPECT_EQ(steps, 7 + engine::Engine::kMaxFixedStepsPerFrame);
    // The callback refers to the local counter, so it must be gone before the test returns.
    engine::Engine::OnPhysicsStep().Remove(token);
}

TEST_F(FrameLoopTest, TimedWaitsUseTheirOwnClock) {
    std::vector<std::string> done;
    // Both lambdas stay in named locals because a suspended coroutine reaches its captures through
    // the closure object, which must outlive it.
    auto game = [&]() -> engine::Task<> {
        co_await engine::WaitSeconds(0.5);
        done.push_back("game");
    };
    auto real = [&]() -> engine::Task<> {
        co_await engine::WaitRealtime(0.5);
        done.push_back("real");
    };
    engine::Tasks::Run(game());
    engine::Tasks::Run(real());
    engine::Time::SetTimeScale(0.0f);
    engine::Engine::Advance(0.6);
    EXPECT_EQ(done, (std::vector<std::string>{"real"}));
    engine::Time::SetTimeScale(1.0f);
    // Game time has only reached 0.45 s of the 0.5 s wait; the next 0.1 s carries it past.
    engine::Engine::Advance(0.45);
    EXPECT_EQ(done, (std::vector<std::string>{"real"}));
    engine::Engine::Advance(0.1);
    EXPECT_EQ(done, (std::vector<std::string>{"real", "game"}));
    EXPECT_EQ(engine::Tasks::RunningCount(), 0u);
}

}  // namespace
