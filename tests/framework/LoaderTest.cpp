/*
 * Covers start-up and the pieces that depend on its timing: the Loader's ordered actions, the
 * Loading popup, delayed calls and load-phase hooks. Actions are coroutines queued before
 * CreateLoaderObject; stepping the engine then runs them one by one until the completion event
 * fires. Loading counts nested Show and Hide calls, and can attach to start-up so that it closes
 * by itself. Time moves only when a test steps or advances the engine, so the expected moments are
 * exact to within a step.
 */
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "framework/Base.h"
#include "framework/LoadPhases.h"
#include "tests/framework/ScreenFixture.h"

namespace {

using Dorvek::Loader;
using Dorvek::Loading;

class LoaderTest : public dorvek::test::ScreenFixture {};

// The number is recorded before the first wait, so the vector shows when an action started. The
// wait then makes the action last into the next frame.
engine::Task<> Record(std::vector<int>* order, int n) {
    order->push_back(n);
    Loader::SetCaption("caption " + std::to_string(n));
    co_await engine::NextFrame();
}

TEST_F(LoaderTest, ActionsRunSortedOneAfterAnotherAndAThrowDoesNotStopStartup) {
    std::vector<int> order;
    // Added out of order on purpose. The lambda is a plain function that passes its values on to
    // Record, so the coroutine works on its own parameters and not on the captures.
    for (int n : {5000, 10, 100, 50, 20}) Loader::AddAction(n, [&order, n] { return Record(&order, n); });
    // With no co_await in its body this lambda is no coroutine: it throws while being called,
    // before a task exists. The next action throws from inside a task that has already waited.
    // Both numbers lie between 20 and 50, so 50 runs only if both failures are passed over.
    Loader::AddAction(30, []() -> engine::Task<> { throw std::runtime_error("action failed at once"); });
    Loader::AddAction(40, []() -> engine::Task<> {
        co_await engine::NextFrame();
        throw std::runtime_error("action failed later");
    });
    int completed = 0;
    Loader::OnLoadCompleted().Add([&] { throw std::runtime_error("first subscriber"); });
    Loader::OnLoadCompleted().Add([&] { ++completed; });
    Loader::CreateLoaderObject();
    Frames(2);
    EXPECT_EQ(order, (std::vector<int>{10, 20}));                  // one action a frame: each is awaited
    Loader::AddAction(1, [&order] { return Record(&order, 1); });  // too late: never run
    Frames(10);
    EXPECT_EQ(order, (std::vector<int>{10, 20, 50, 100, 5000}));
    // The first completion subscriber threw, yet the second was still called, and only once.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Loader::Caption(), std::optional<std::string>(""));
    EXPECT_TRUE(Loader::Actions().empty());
}

TEST_F(LoaderTest, WithNoActionsStartupCompletesOnTheFirstFrame) {
    // Before start-up the caption has no value; afterwards it holds an empty string. The two are
    // different states.
    EXPECT_FALSE(Loader::Caption().has_value());
    int completed = 0;
    Loader::OnLoadCompleted().Add([&] { ++completed; });
    Loader::CreateLoaderObject();
    Frames(1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Loader::Caption(), std::optional<std::string>(""));
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);
}

// The counter goes 1, 2, 1, 0 over two Shows and two Hides, and the popup closes only on reaching
// 0. The extra Hide leaves it at 0 instead of going to -1.
TEST_F(LoaderTest, NestedShowsKeepOnePopupAndTheLastHideClosesIt) {
    Loading::Show(1);
    Dorvek::GameState* popup = Loading::Instance();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->GetNode().Find("Content/Full")->ActiveSelf());
    EXPECT_TRUE(popup->GetNode().Find("Content/Small")->ActiveSelf());
    Loading::Show(1);
    EXPECT_EQ(Loading::Instance(), popup);
    Loading::Hide();
    EXPECT_EQ(Dorvek::GameManager::CurrentPopup(), popup);
    Loading::Hide();
    EXPECT_EQ(Dorvek::GameManager::CurrentPopup(), nullptr);
    EXPECT_EQ(Loading::Instance(), nullptr);
    Loading::Hide();  // nothing open: nothing happens
    EXPECT_EQ(Loading::Count(), 0);
}

TEST_F(LoaderTest, HideDoesNothingWhileAnUpdateIsRequired) {
    bool update = true;
    // The lambda captures the flag by reference, so changing it later alters the answer to the
    // next Hide.
    Loading::SetUpdateRequiredQuery([&] { return update; });
    Loading::Show(0);
    Loading::Hide();
    EXPECT_NE(Loading::Instance(), nullptr);
    EXPECT_EQ(Loading::Count(), 1);  // not even the counter moves
    update = false;
    Loading::Hide();
    EXPECT_EQ(Loading::Instance(), nullptr);
}

// Start-up that ends at `endSeconds` closes the loading screen at max(3 s, end + 0.1 s).
TEST_F(LoaderTest, TheStartupScreenStaysAtLeastThreeSeconds) {
    struct Case {
        double endSeconds;
        double closesAt;
    };
    for (Case c : {Case{1.0, 3.0}, Case{5.0, 5.1}}) {
        // Each case needs game time back at zero and a Loader that still accepts actions.
        ResetWorld();
        double end = c.endSeconds;
        Loader::AddAction(10, [end]() -> engine::Task<> { co_await engine::WaitSeconds(end); });
        Loading::AttachToStartup();
        Loader::CreateLoaderObject();
        // A negative value means not closed yet. If the screen is still up at 8 s, it stays -1 and
        // the check below fails instead of looping forever.
        double closedAt = -1;
        while (engine::Time::GameTime() < 8.0 && closedAt < 0) {
            // One-millisecond steps keep the measuring error well under the 0.01 s tolerance.
            engine::Engine::Step(0.001f);
            if (Loading::Instance() == nullptr) closedAt = engine::Time::GameTime();
        }
        EXPECT_NEAR(closedAt, c.closesAt, 0.01) << "start-up ending at " << c.endSeconds;
    }
}

class Delayer : public Dorvek::Base {};

TEST_F(LoaderTest, DelayCallRunsOnGameTimeAndNeverAfterItsComponentDies) {
    auto node = engine::Node::Create("delayer");
    auto* d = node->AddComponent<Delayer>();
    int now = 0, later = 0, orphan = 0;
    // A delay this short runs inside the call itself, so the count is already 1 without a frame.
    d->DelayCall(0.001f, [&] { ++now; });
    EXPECT_EQ(now, 1);
    d->DelayCall(0.5f, [&] { ++later; });
    // 0.45 s is just short of the 0.5 s delay; the further 0.1 s makes 0.55 s and passes it.
    engine::Engine::Advance(0.45);
    EXPECT_EQ(later, 0);
    engine::Engine::Advance(0.1);
    EXPECT_EQ(later, 1);
    d->DelayCall(0.5f, [&] { ++orphan; });
    d->DestroyNode();
    // Runs well past the 0.5 s deadline, so a call that outlived its node would show up in the
    // count.
    engine::Engine::Advance(1.0);
    EXPECT_EQ(orphan, 0);
}

TEST(LoadPhasesTest, HooksRunByPhaseAndAThrowingHookIsLogged) {
    std::vector<int> ran;
    Dorvek::LoadPhases::Register(
        Dorvek::LoadPhase::BeforeFirstScene, [&] { ran.push_back(3); }, "test");
    Dorvek::LoadPhases::Register(
        Dorvek::LoadPhase::BeforeSplash, [] { throw std::runtime_error("hook"); }, "test");
    // Registered behind the throwing hook of the same phase, so the 2 appears only if the
    // exception is contained. The 3 was registered first but comes last, since its phase is run
    // second.
    Dorvek::LoadPhases::Register(
        Dorvek::LoadPhase::BeforeSplash, [&] { ran.push_back(2); }, "test");
    Dorvek::LoadPhases::Run(Dorvek::LoadPhase::BeforeSplash);
    Dorvek::LoadPhases::Run(Dorvek::LoadPhase::BeforeFirstScene);
    EXPECT_EQ(ran, (std::vector<int>{2, 3}));
}

}  // namespace
