#pragma once
// The desktop key bindings, one setting per action: "InputManager.Keys.Accelerate" = "Up W" (key
// names as engine/input/KeyNames.h knows them, separated by spaces). A missing setting, or one with
// no key we know, takes the default; unknown names are logged and skipped.

#include <array>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace Dorvek {

enum class DesktopAction { Accelerate, Reverse, SteerLeft, SteerRight, Brake, Nitro, Camera, Horn, Count };

class KeyBindings {
  public:
    static constexpr const char* kSettingPrefix = "InputManager.Keys.";
    static constexpr std::size_t kActions = static_cast<std::size_t>(DesktopAction::Count);

    static const char* Name(DesktopAction action);
    static const char* Defaults(DesktopAction action);
    // The keys bound now (read from the settings on first use and after Reload or Set).
    static const std::vector<engine::Key>& Keys(DesktopAction action);
    // Stores the keys in the settings.
    static void Set(DesktopAction action, const std::vector<engine::Key>& keys);
    static void Reload();
    // "Up W" -> {Up, W}; unknown names are reported in `unknown`.
    static std::vector<engine::Key> Parse(const std::string& text,
                                          std::vector<std::string>* unknown = nullptr);
};

}  // namespace Dorvek
