#include "game/settings/QualityLevel.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "framework/LoadPhases.h"

namespace game {

QualityLevel::Detail QualityLevel::DetailOf(int level) {
    using D = engine::GraphicsSettings::Detail;
    // Medium draws the scene at 0.8 of the window's width (two thirds of the fill work) and sharpens it
    // as it is stretched; high and ultra draw every pixel, multisampled, and add the sun's shadow map.
    // Each level costs no more than the one above it.
    switch (level) {
        case kMedium:
            return {30, 0.6f, 0.8f, D::Low, D::Low};
        case kUltra:
            return {0, 1.5f, 1.0f, D::High, D::High};  // no cap: the display's own rate
        default:
            return {60, 1.0f, 1.0f, D::Medium, D::Medium};
    }
}

int QualityLevel::Get() {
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
    engine::Settings::SetInt(kKey, level);
    Apply();
    engine::Settings::Save();
    return true;
}

void QualityLevel::ApplyFrameRate(bool playing) {
    engine::Time::SetTargetFrameRate(playing ? 60 : engine::GraphicsSettings::MenuFrameRate());
}

void QualityLevel::Apply() {
    const Detail d = DetailOf(Get());
    engine::GraphicsSettings::SetFrameRateCap(d.frameRateCap);
    engine::GraphicsSettings::SetRenderScale(d.renderScale);
    engine::GraphicsSettings::SetShadowDetail(d.shadows);
    engine::GraphicsSettings::SetEffectDetail(d.effects);
}

DORVEK_LOAD_HOOK(Dorvek::LoadPhase::AfterCodeLoaded, "QualityLevel", [] { QualityLevel::Apply(); });

}  // namespace game
