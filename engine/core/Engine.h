#pragma once
// The frame loop. One thread runs everything. Each frame, in this order:
//   1. Time advances (game time by the scaled frame time, real time by the real one)
//   2. the platform polls input and window events
//   3. components enabled since the last frame get OnStart
//   4. zero or more fixed steps of Time::FixedDeltaTime game seconds, from an accumulator:
//        OnFixedUpdate callbacks, then OnPhysicsStep (the physics world steps and reports contacts),
//        then routines waiting for the next physics step
//   5. OnUpdate callbacks
//   6. routines due this frame (next frame, game-time and real-time waits, wait-until conditions)
//   7. OnLateUpdate callbacks (the back key is handled in one of these, after all other per-frame work)
//   8. render
//   9. routines waiting for the end of the frame
//  10. destructions that are due; destroyed objects are freed
// Headless mode runs the same loop with no window, GL or audio device, on a clock the caller advances
// with Step(dt): tests, tools and bots drive frames deterministically.

#include <functional>
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Platform.h"

namespace engine {

class Engine {
  public:
    // Prepares the loop. Without a platform the engine is headless.
    static void Init();
    static void SetPlatform(std::unique_ptr<Platform> platform);
    static Platform* GetPlatform();
    static bool Headless();

    // Runs one frame that lasted `realDeltaSeconds`.
    static void Step(float realDeltaSeconds);
    // Runs frames of `dt` until `seconds` of real time have passed (tests).
    static void Advance(double seconds, float dt = 1.0f / 60.0f);
    // Runs frames on the real clock until Device::Quit() is called (the desktop game).
    static void Run();

    // Raised inside each fixed step after OnFixedUpdate; the physics world steps here.
    static Event<float>& OnPhysicsStep();
    // Raised once a frame after the late-frame callbacks, before render (cameras settle here).
    static Event<>& OnBeforeRender();

    // How far the frame is between the last fixed step and the next, 0..1: drawing places bodies that
    // far between their last two step poses.
    static float FixedStepFraction();

    static void ApplicationPause(bool paused);
    // Tells every component that the application quits, saves settings.
    static void ApplicationQuit();
    // Destroys every node and routine and resets the clocks (tests, shutdown).
    static void Reset();
    // Fixed steps are capped per frame so a long frame cannot make the loop spiral.
    static constexpr int kMaxFixedStepsPerFrame = 8;
};

}  // namespace engine
