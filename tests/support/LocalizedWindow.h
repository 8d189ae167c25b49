#pragma once
// A real window for screen tests, with the screen stack reset and the Persian tables loaded, so a
// screenshot shows texts as a player sees them. Call it after skipping when there is no display.

#include <utility>

#include "engine/core/Engine.h"
#include "engine/render/DesktopPlatform.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"

namespace dorvek::test {

// Returns false when the window could not be opened.
inline bool OpenLocalizedWindow(int width = engine::DesktopOptions{}.width,
                                int height = engine::DesktopOptions{}.height) {
    engine::Engine::Reset();
    Dorvek::GameManager::ResetForTests();
    Dorvek::Localization::LocalKit::OnRuntimeInitialize();
    Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
    engine::DesktopOptions options;
    options.width = width;
    options.height = height;
    options.vsync = false;
    auto platform = engine::CreateDesktopPlatform(options);
    if (!platform) return false;
    engine::Engine::SetPlatform(std::move(platform));
    return true;
}

}  // namespace dorvek::test
