/*
 * Turns the stored quality number into a frame-rate cap and a detail distance. Apply pushes the
 * cap to the renderer, while the distance is worked out from the stored level each time
 * DetailDistance is called. A load hook runs Apply at start-up, so a saved choice takes effect
 * without a call to Set.
 */
#include "game/menus/QualityLevel.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/render/GraphicsSettings.h"
#include "framework/LoadPhases.h"

namespace game {

QualityLevel::Detail QualityLevel::DetailOf(int level) {
    switch (level) {
        case kMedium:
            return {30, 0.6f};
        case kUltra:
            return {0, 1.5f};  // no cap: the display's own rate
        default:
            return {60, 1.0f};
    }
}

int QualityLevel::Get() {
    // A stored number outside 1 to 3, such as 7, reads as high.
    const int level = engine::Settings::GetInt(kKey, kHigh);
    return level >= kMedium && level <= kUltra ? level : kHigh;
}

float QualityLevel::DetailDistance() {
    return DetailOf(Get()).detailDistance;
}

bool QualityLevel::Set(int level) {
    if (level < kMedium || level > kUltra) {
        engine::Log::Error("[QualityLevel] unknown quality level " + std::to_string(level));
        return false;
    }
    // Stored before Apply, which reads the level back through Get.
    engine::Settings::SetInt(kKey, level);
    engine::Settings::Save();
    Apply();
    return true;
}

void QualityLevel::Apply() {
    const Detail d = DetailOf(Get());
    engine::GraphicsSettings::SetFrameRateCap(d.frameRateCap);
}

DORVEK_LOAD_HOOK(Dorvek::LoadPhase::AfterCodeLoaded, "QualityLevel", [] { QualityLevel::Apply(); });

}  // namespace game
