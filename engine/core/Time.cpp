/*
 * Holds the frame clocks in one shared Clock that BeginFrame advances once per frame. It must run
 * before the frame's routines, because the scheduler compares its times and frame count to decide
 * which waits are over.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {
namespace {
struct Clock {
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    double gameTime = 0.0;
    double realTime = 0.0;
    float scale = 1.0f;
    float fixedDelta = 1.0f / 50.0f;
    long long frames = 0;
    int targetFps = 60;
    bool inFixedStep = false;
};
Clock clock_;
}  // namespace

float Time::DeltaTime() {
    // Code shared by frame and physics callbacks gets the right step length without knowing which
    // one it runs in.
    return clock_.inFixedStep ? clock_.fixedDelta : clock_.delta;
}
float Time::UnscaledDeltaTime() {
    return clock_.unscaledDelta;
}
double Time::GameTime() {
    return clock_.gameTime;
}
double Time::RealtimeSinceStartup() {
    return clock_.realTime;
}
float Time::TimeScale() {
    return clock_.scale;
}
void Time::SetTimeScale(float scale) {
    clock_.scale = std::max(0.0f, scale);
}
float Time::FixedDeltaTime() {
    return clock_.fixedDelta;
}
void Time::SetFixedDeltaTime(float seconds) {
    clock_.fixedDelta = std::max(0.0005f, seconds);
}
long long Time::FrameCount() {
    return clock_.frames;
}
int Time::TargetFrameRate() {
    return clock_.targetFps;
}
void Time::SetTargetFrameRate(int fps) {
    clock_.targetFps = fps;
}

void Time::BeginFrame(float unscaledDeltaSeconds) {
    clock_.unscaledDelta = std::max(0.0f, unscaledDeltaSeconds);
    clock_.delta = clock_.unscaledDelta * clock_.scale;
    clock_.realTime += clock_.unscaledDelta;
    clock_.gameTime += clock_.delta;
    clock_.frames++;
}

void Time::SetInFixedStep(bool inStep) {
    clock_.inFixedStep = inStep;
}
void Time::Reset() {
    clock_ = Clock{};
}

}  // namespace engine
