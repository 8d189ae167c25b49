#pragma once
// Whether the phone may vibrate (crashes, drifts): the settings' "Vibration", on by default.

#include "engine/core/Settings.h"

namespace game {

struct VibrationSetting {
    static constexpr const char* kKey = "Vibration";
    static bool On() { return engine::Settings::GetInt(kKey, 1) != 0; }
    static void Set(bool on) {
        engine::Settings::SetInt(kKey, on ? 1 : 0);
        engine::Settings::Save();
    }
};

}  // namespace game
