/*
 * Exercises coroutine tasks and events where lifetimes and errors are hardest to get right. Tasks
 * are started either as free roots or as routines owned by a component, and make progress only as
 * the tests step the engine. The checks cover results and exceptions passing to the awaiting task,
 * routines ending with their owner, and reference counts after an await. The event tests change
 * the subscriber list while a call is running.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/scene/Node.h"

namespace {

class TaskTest : public ::testing::Test {
  protected:
};

engine::Task<int> Twice(int v) {
    co_await engine::NextFrame();
    co_return v * 2;
}

// Throws only after a suspension, so the exception has to reach the awaiting task through a
// resumption and not through the first call.
engine::Task<int> Fails() {
    co_await engine::NextFrame();
    throw std::runtime_error("boom");
}

TEST_F(TaskTest, AwaitedTasksPassResultsAndExceptionsUp) {
    std::vector<std::string> seen;
    auto outer = [&]() -> engine::Task<> {
        int a = co_await Twice(21);
        seen.push_back("value " + std::to_string(a));
        try {
            co_await Fails();
        } catch (const std::exception& e) {
            seen.push_back(std::string("caught ") + e.what());
        }
    };
    engine::Tasks::Run(outer());
    // The two awaited tasks take a frame each, one after the other; the third step is spare.
    for (int i = 0; i < 3; ++i) engine::Engine::Step(1.0f / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"value 42", "caught boom"}));
}

TEST_F(TaskTest, AFailingRootIsLoggedAndTheLoopGoesOn) {
    std::vector<std::string> errors;
    auto sub = engine::Log::Subscribe([&](engine::LogLevel level, const std::string& m) {
        if (level == engine::LogLevel::Error) errors.push_back(m);
    });
    auto failing = []() -> engine::Task<> {
        co_await engine::NextFrame();
        throw std::runtime_error("root failure");
    };
    // Nobody awaits a root, so its exception ends up in the log, together with the name given
    // here.
    engine::Tasks::Run(failing(), "tester");
    engine::Engine::Step(0.016f);
    engine::Engine::Step(0.016f);
    // Unsubscribes before the assertion below, which leaves the test on failure and would
    // otherwise keep a callback to a dead local.
    engine::Log::Unsubscribe(sub);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("tester"), std::string::npos);
    EXPECT_NE(errors[0].find("root failure"), std::string::npos);
}

// The counter belongs to the test, so it can still be read after the component is gone. It must be
// set before Tick runs, which writes through it unchecked.
class Owner : public engine::Component {
  public:
    int* ticks = nullptr;
    engine::Task<> Tick() {
        for (;;) {
            co_await engine::WaitSeconds(0.1);
            ++*ticks;
        }
    }
};

TEST_F(TaskTest, RoutinesDieWithTheirComponentButSurviveDisabling) {
    int ticks = 0;
    auto node = engine::Node::Create("owner");
    auto* owner = node->AddComponent<Owner>();
    owner->ticks = &ticks;
    owner->StartRoutine(owner->Tick());
    engine::Engine::Advance(0.35);
    // Ticks fall at 0.1, 0.2 and 0.3 s; the two after disabling come at 0.4 and 0.5 s.
    EXPECT_EQ(ticks, 3);
    owner->SetEnabled(false);
    engine::Engine::Advance(0.2);
    EXPECT_EQ(ticks, 5);
    engine::Destroy(node.get());
    // Carries out the deferred destruction. The clock is then at about 0.566 s, short of a sixth
    // tick at 0.6 s.
    engine::Engine::Step(0.016f);
    engine::Engine::Advance(0.5);
    EXPECT_EQ(ticks, 5);
    // The pending wait itself was removed, not merely left to expire.
    EXPECT_EQ(engine::Scheduler::PendingCount(), 0u);
}

TEST_F(TaskTest, StoppingARoutineFromInsideItselfIsSafe) {
    int after = 0;
    auto node = engine::Node::Create("owner");
    auto* owner = node->AddComponent<Owner>();
    // Captured by reference because the id exists only once StartRoutine returns; the routine
    // waits a frame before reading it.
    engine::RoutineId id = 0;
    auto selfStop = [&]() -> engine::Task<> {
        co_await engine::NextFrame();
        // Control returns into the stopped coroutine, so its frame has to stay alive until the
        // next await.
        owner->StopRoutine(id);
        co_await engine::NextFrame();  // never resumed: the routine was stopped
        ++after;
    };
    id = owner->StartRoutine(selfStop());
    for (int i = 0; i < 4; ++i) engine::Engine::Step(0.016f);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(owner->RunningRoutines(), 0u);
}

TEST_F(TaskTest, WaitUntilChecksOncePerFrame) {
    int frames = 0;
    bool resumed = false;
    auto waiter = [&]() -> engine::Task<> {
        co_await engine::WaitUntil([&] { return ++frames >= 3; });
        resumed = true;
    };
    engine::Tasks::Run(waiter());
    engine::Engine::Step(0.016f);
    EXPECT_FALSE(resumed);
    engine::Engine::Step(0.016f);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(frames, 3);  // once at the await, once in each of the two frames
}

TEST(EventTest, EverySubscriberRunsEvenWhenOneThrowsOrUnsubscribes) {
    engine::Event<int> ev;
    std::vector<int> got;
    engine::EventToken second = 0;
    ev.Add([&](int v) {
        got.push_back(v);
        ev.Remove(second);  // removed during the call: skipped this time already
    });
    ev.Add([&](int) { throw std::runtime_error("bad subscriber"); });
    second = ev.Add([&](int v) { got.push_back(v * 100); });
    ev.Add([&](int v) { got.push_back(v + 1); });
    ev.Invoke(1);
    ev.Invoke(2);
    // The first call gives 1 and 1 + 1, with the third subscriber already removed; the second
    // gives 2 and 2 + 1. The throwing subscriber stops neither.
    EXPECT_EQ(got, (std::vector<int>{1, 2, 2, 3}));
}

}  // namespace

namespace {

engine::Task<> TakesShared(std::shared_ptr<int> p) {
    co_await engine::NextFrame();
}
engine::Task<> TakesFunction(std::function<void()> f) {
    co_await engine::NextFrame();
    f();
}

// Some compilers destroy the temporaries of a co_await operand twice (g++ 12 does), which corrupts
// every reference count passed to an awaited task. The build uses one that does not; this keeps it so.
TEST_F(TaskTest, TemporariesOfAnAwaitedExpressionAreDestroyedOnce) {
    // The outer lambda captures by reference, so this is the only lasting owner. Each await makes
    // temporary owners that must be gone by the next statement: a count above 1 means a leak, one
    // below it a double release.
    auto shared = std::make_shared<int>(7);
    std::vector<long> counts;
    auto outer = [&]() -> engine::Task<> {
        co_await TakesShared(shared);
        counts.push_back(shared.use_count());
        co_await TakesFunction([shared] {});
        counts.push_back(shared.use_count());
        co_await engine::WaitUntil([shared] { return true; });
        counts.push_back(shared.use_count());
    };
    engine::Tasks::Run(outer());
    for (int i = 0; i < 4; ++i) engine::Engine::Step(1.0f / 60);
    EXPECT_EQ(counts, (std::vector<long>{1, 1, 1}));
}

}  // namespace

namespace {

TEST(EventTest, NestedCallsAndRemovalsDuringACallKeepEverySubscriberSound) {
    engine::Event<> ev;
    int outer = 0, inner = 0, added = 0;
    engine::EventToken self = 0;
    // The closure goes on using its captures after removing itself, so the event must keep it
    // alive until the call returns.
    self = ev.Add([&] {
        ++outer;
        if (outer == 1) ev.Invoke();  // re-entrant
        ev.Remove(self);              // removes itself while running
        ev.Add([&] { ++added; });
    });
    ev.Add([&] { ++inner; });
    ev.Invoke();
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(added, 0);  // added during a call: first called by the next one
    // Both runs of the first subscriber added one, which with the inner counter makes three; its
    // second removal finds nothing left to remove.
    EXPECT_EQ(ev.Count(), 3u);
    ev.Invoke();
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(added, 2);
}

}  // namespace
