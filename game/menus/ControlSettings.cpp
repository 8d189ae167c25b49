/*
 * Keeps the control choices in the engine settings and works out their effect on the throttle and
 * the layout. Nothing is cached: Throttle and ApplyTo read the settings on each call, so a change
 * counts from the next call. Each setter saves at once.
 */
#include "game/menus/ControlSettings.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "engine/core/Settings.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace game {

namespace {
constexpr const char* kAuto = "Controls.AutoAccelerate";
constexpr const char* kLeft = "Controls.LeftHanded";
constexpr const char* kScale = "Controls.Scale";

void Store(const char* key, int value) {
    engine::Settings::SetInt(key, value);
    engine::Settings::Save();
}

struct Placement {
    glm::vec2 anchorMin, anchorMax, pivot, position;
};
}  // namespace

bool ControlSettings::AutoAccelerate() {
    return engine::Settings::GetInt(kAuto, 0) != 0;
}
void ControlSettings::SetAutoAccelerate(bool on) {
    Store(kAuto, on ? 1 : 0);
}
bool ControlSettings::LeftHanded() {
    return engine::Settings::GetInt(kLeft, 0) != 0;
}
void ControlSettings::SetLeftHanded(bool on) {
    Store(kLeft, on ? 1 : 0);
}
float ControlSettings::Scale() {
    // Clamped on reading too, so a stored 3.0 still gives 1.6.
    return std::clamp(engine::Settings::GetFloat(kScale, 1.0f), kMinScale, kMaxScale);
}
void ControlSettings::SetScale(float scale) {
    engine::Settings::SetFloat(kScale, std::clamp(scale, kMinScale, kMaxScale));
    engine::Settings::Save();
}
void ControlSettings::Reset() {
    // With the keys gone, the getters fall back on the defaults they pass themselves.
    for (const char* key : {kAuto, kLeft, kScale}) engine::Settings::DeleteKey(key);
    engine::Settings::Save();
}

float ControlSettings::Throttle(float pressed, float brake) {
    // With auto-accelerate on, a brake of 0 gives 1 whatever is pressed; a brake of 0.2 lets the
    // pressed value through.
    if (AutoAccelerate() && brake <= 0.0f) return 1.0f;
    return pressed;
}

void ControlSettings::ApplyTo(engine::Node& screen) {
    const float scale = Scale();
    const bool mirror = LeftHanded();
    for (const char* name : kPanels) {
        engine::Node* panel = screen.Find(name);
        auto* rt = panel ? panel->GetComponent<engine::RectTransform>() : nullptr;
        if (rt == nullptr) continue;
        Placement p{rt->AnchorMin(), rt->AnchorMax(), rt->Pivot(), rt->AnchoredPosition()};
        // The horizontal anchors swap roles so that min stays below max: 0.0 to 0.3 becomes 0.7 to
        // 1.0. A pivot of 0 becomes 1 and an offset of 40 becomes -40. Mirroring a second time
        // would undo the first, so this must start from the authored placement.
        if (mirror) {
            // The mirror image across the screen's vertical middle line.
            p = {{1.0f - p.anchorMax.x, p.anchorMin.y},
                 {1.0f - p.anchorMin.x, p.anchorMax.y},
                 {1.0f - p.pivot.x, p.pivot.y},
                 {-p.position.x, p.position.y}};
        }
        rt->SetAnchors(p.anchorMin, p.anchorMax);
        rt->SetPivot(p.pivot);
        rt->SetAnchoredPosition(p.position);
        panel->GetTransform().SetLocalScale({scale, scale, 1.0f});
    }
}

}  // namespace game
