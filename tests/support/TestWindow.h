#pragma once
// A real window (under Xvfb) for render tests: desktop GL or, with `gles`, OpenGL ES 3.0 as phones
// have, no vsync. Call it after skipping when there is no display; close it with CloseTestWindow.

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/render/DesktopPlatform.h"

namespace dorvek::test {

// Returns false when the window could not be opened.
inline bool OpenTestWindow(int width, int height, bool gles = false) {
    engine::Engine::Reset();
    engine::DesktopOptions options;
    options.vsync = false;
    options.width = width;
    options.height = height;
    options.gles = gles;
    auto platform = engine::CreateDesktopPlatform(options);
    if (!platform) return false;
    engine::Engine::SetPlatform(std::move(platform));
    return true;
}

inline void CloseTestWindow() {
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}

}  // namespace dorvek::test
