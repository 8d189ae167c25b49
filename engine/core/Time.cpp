/*
 * Keeps one clock record per engine space, which BeginFrame advances and the other calls read or
 * adjust, so playgrounds run, slow down and reset independently.
 */
#include "engine/core/Time.h"

#include <algorithm>

#include "engine/core/Space.h"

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
Clock& C() {
    return Space::Current().Local<Clock>();
}
}  // namespace

float Time::DeltaTime() {
    const Clock& c = C();
    return c.inFixedStep ? c.fixedDelta : c.delta;
}
float Time::UnscaledDeltaTime() {
    return C().unscaledDelta;
}
double Time::GameTime() {
    return C().gameTime;
}
double Time::RealtimeSinceStartup() {
    return C().realTime;
}
float Time::TimeScale() {
    return C().scale;
}
void Time::SetTimeScale(float scale) {
    C().scale = std::max(0.0f, scale);
}
float Time::FixedDeltaTime() {
    return C().fixedDelta;
}
void Time::SetFixedDeltaTime(float seconds) {
    // Zero or negative lengths become 0.0005 s, so a step keeps a positive length.
    C().fixedDelta = std::max(0.0005f, seconds);
}
long long Time::FrameCount() {
    return C().frames;
}
int Time::TargetFrameRate() {
    return C().targetFps;
}
void Time::SetTargetFrameRate(int fps) {
    C().targetFps = fps;
}

void Time::BeginFrame(float unscaledDeltaSeconds) {
    Clock& c = C();
    // A negative delta counts as 0, so neither clock runs backwards.
    c.unscaledDelta = std::max(0.0f, unscaledDeltaSeconds);
    // Takes the scale as it stands now; a later SetTimeScale shows from the next frame. At scale
    // 0.5, 0.02 s adds 0.01 s to gameTime.
    c.delta = c.unscaledDelta * c.scale;
    c.realTime += c.unscaledDelta;
    c.gameTime += c.delta;
    c.frames++;
}

void Time::SetInFixedStep(bool inStep) {
    C().inFixedStep = inStep;
}
void Time::Reset() {
    // Also puts scale, step length and target rate back to their defaults.
    C() = Clock{};
}

}  // namespace engine
