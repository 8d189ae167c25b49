#pragma once
// The real desktop platform for benchmarks that measure drawn frames. Under a virtual display
// (xvfb-run) the window opens; elsewhere the benchmark is skipped with the reason, never faked.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/render/DesktopPlatform.h"

namespace dorvek::bench {

// Resets the engine and gives it a window without vsync, so frames run as fast as they are made.
inline bool OpenWindow(benchmark::State& state) {
    engine::Engine::Reset();
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return false;
    }
    engine::DesktopOptions options;
    options.vsync = false;
    auto platform = engine::CreateDesktopPlatform(options);
    if (!platform) {
        state.SkipWithError("no window");
        return false;
    }
    engine::Engine::SetPlatform(std::move(platform));
    return true;
}

}  // namespace dorvek::bench
