#pragma once
// Frame clocks. Game time is scaled by TimeScale and stands still at 0; real time never stops.
// The frame loop (engine::Engine) advances these; everything else only reads them.

namespace engine {

class Time {
  public:
    // Game seconds of the current frame (scaled); inside a physics step, the fixed step length.
    static float DeltaTime();
    // Real seconds of the current frame, unaffected by the time scale.
    static float UnscaledDeltaTime();
    // Game seconds since the loop started (sum of scaled frame times).
    static double GameTime();
    // Real seconds since the loop started.
    static double RealtimeSinceStartup();
    static float TimeScale();
    static void SetTimeScale(float scale);
    // Game seconds per physics step (default 1/50 s).
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static long long FrameCount();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    // For the frame loop only.
    static void BeginFrame(float unscaledDeltaSeconds);
    static void SetInFixedStep(bool inStep);
    static void Reset();
};

}  // namespace engine
