/*
 * Drives the game one frame at a time: Step advances the clocks, then hands control in turn to
 * input, World, Scheduler and the platform. Run and Advance only decide how often Step is called
 * and with what delta, Run from the steady clock and Advance from a fixed one. The fixed-step
 * accumulator carries unspent game time from one frame to the next, and FixedStepFraction reads
 * what is left of it.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Space.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"

namespace engine {
namespace {
// The window and GL (or none) are the process's; the step accumulator and the events are the space's.
std::unique_ptr<Platform>& ThePlatform() {
    static std::unique_ptr<Platform> platform;
    return platform;
}
struct Loop {
    double fixedAccumulator = 0.0;
    Event<float> onPhysicsStep;
    Event<> onBeforeRender;
};
Loop& L() {
    return Space::Current().Local<Loop>();
}
}  // namespace

void Engine::Init() {
    L().fixedAccumulator = 0.0;
}

void Engine::SetPlatform(std::unique_ptr<Platform> platform) {
    ThePlatform() = std::move(platform);
}
Platform* Engine::GetPlatform() {
    return ThePlatform().get();
}
bool Engine::Headless() {
    return ThePlatform() == nullptr;
}
Event<float>& Engine::OnPhysicsStep() {
    return L().onPhysicsStep;
}
Event<>& Engine::OnBeforeRender() {
    return L().onBeforeRender;
}

void Engine::Step(float realDeltaSeconds) {
    Loop& l = L();
    Platform* platform = ThePlatform().get();
    Time::BeginFrame(realDeltaSeconds);
    Input::BeginFrame();
    if (platform) platform->PollEvents();
    World::StartPending();

    l.fixedAccumulator += Time::DeltaTime();
    const double fixed = Time::FixedDeltaTime();
    int steps = 0;
    // The tiny tolerance lets a sum that rounding left just short of a step still run it. With a
    // 0.02 s step, a 0.05 s frame runs two steps and carries 0.01 s over.
    while (l.fixedAccumulator + 1e-9 >= fixed && steps < kMaxFixedStepsPerFrame) {
        Time::SetInFixedStep(true);
        World::FixedUpdateAll();
        l.onPhysicsStep.Invoke(static_cast<float>(fixed), "[Engine] OnPhysicsStep");
        Scheduler::RunPhysicsStep();
        Time::SetInFixedStep(false);
        l.fixedAccumulator -= fixed;
        ++steps;
    }
    // After a capped frame, a backlog longer than one step is dropped, or later frames would have
    // to catch up. With a 0.02 s step and 0.25 s to spend, eight steps use 0.16 s and the
    // remaining 0.09 s is discarded.
    if (steps == kMaxFixedStepsPerFrame && l.fixedAccumulator > fixed) l.fixedAccumulator = 0.0;

    World::UpdateAll();
    Scheduler::RunFrameRoutines();
    World::LateUpdateAll();
    l.onBeforeRender.Invoke("[Engine] OnBeforeRender");
    if (platform) platform->Render();
    Scheduler::RunEndOfFrame();
    World::ProcessDestroyQueue();
    // Erasing a finished or stopped task destroys its coroutine frame, so this waits until the
    // frame's queues have been drained.
    Scheduler::CollectFreeTasks();
}

void Engine::Advance(double seconds, float dt) {
    // The small margin stops rounding from adding an extra frame: one second at a dt of 0.25 takes
    // four. A dt of zero would never reach the end.
    double end = Time::RealtimeSinceStartup() + seconds - 1e-9;
    while (Time::RealtimeSinceStartup() < end) Step(dt);
}

void Engine::Run() {
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    auto last = start;
    while (!Device::QuitRequested()) {
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // A frame longer than a quarter second (a debugger stop, a window drag) counts as one.
        if (dt > 0.25f) dt = 0.25f;
        Step(dt);
        if (Platform* platform = ThePlatform().get()) {
            platform->WaitForNextFrame(std::chrono::duration<double>(now - start).count(),
                                       Time::TargetFrameRate());
        } else if (Time::TargetFrameRate() > 0) {
            // The deadline counts from the start of the frame, so work done in Step shortens the
            // sleep: at 50 fps, 5 ms of work leaves 15 ms. A deadline already past returns at
            // once.
            auto next = now + std::chrono::duration<double>(1.0 / Time::TargetFrameRate());
            std::this_thread::sleep_until(next);
        }
    }
}

float Engine::FixedStepFraction() {
    const double fixed = Time::FixedDeltaTime();
    // Avoids dividing by zero; 1 selects the latest step's pose.
    if (fixed <= 0.0) return 1.0f;
    return static_cast<float>(std::clamp(L().fixedAccumulator / fixed, 0.0, 1.0));
}

void Engine::ApplicationPause(bool paused) {
    World::BroadcastApplicationPause(paused);
    if (paused) Settings::Save();
}

void Engine::ApplicationQuit() {
    World::BroadcastApplicationQuit();
    Settings::Save();
}

void Engine::Reset() {
    World::Clear();
    Scheduler::Clear();
    Input::Reset();
    Time::Reset();
    L().fixedAccumulator = 0.0;
    // A quit request left standing would make the next Run return before its first frame.
    Device::ClearQuitRequest();
}

}  // namespace engine
