/*
 * Turns the current MissionIndicator's position into an arrow glyph and a rounded distance on the
 * screen. OnUpdate looks up target, car and banner afresh on each call, decides whether the panel
 * shows, and then writes the glyph and the number only where they changed. ArrowDegrees and
 * ArrowGlyph hold the geometry and work on plain values, without touching the scene.
 */
#include "game/gameplay/MissionIndicatorGuide.h"

#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/CarController.h"
#include "framework/ui/LocalText.h"
#include "game/gameplay/MissionIndicator.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/gameplay/UiPlayingMissionTitle.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(MissionIndicatorGuide);

void MissionIndicatorGuide::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "arrow", arrow);
    LinkRef(f, linker, "distance", distance);
    LinkRef(f, linker, "panel", panel);
    LinkRef(f, linker, "banner", banner);
}

float MissionIndicatorGuide::ArrowDegrees(glm::vec2 car, glm::vec2 forward, glm::vec2 place) {
    const glm::vec2 d = place - car;
    // A vector this short has no usable direction, so the arrow stays straight ahead.
    if (glm::length(d) < 1e-3f || glm::length(forward) < 1e-3f) return 0.0f;
    // With x to the right of +z, a place to the right has a positive cross term; the arrow then
    // turns clockwise, which is negative on screen.
    const float right = d.x * forward.y - d.y * forward.x;
    const float ahead = d.x * forward.x + d.y * forward.y;
    // Car at the origin heading (0, 1), place at (1, 0): right is 1 and ahead is 0, so the result
    // is -90.
    return -glm::degrees(std::atan2(right, ahead));
}

const char* MissionIndicatorGuide::ArrowGlyph(float degrees) {
    // Counter-clockwise from up, every 45 degrees.
    static const char* const kArrows[8] = {"⬆", "⬉", "⬅", "⬋", "⬇", "⬊", "➡", "⬈"};
    const int step = static_cast<int>(std::lround(degrees / 45.0f));
    // The remainder keeps its sign in C++, hence the added 8: -90 degrees gives step -2, then
    // index 6, the right arrow; 360 gives step 8, then index 0.
    return kArrows[((step % 8) + 8) % 8];
}

bool MissionIndicatorGuide::Shown() const {
    const engine::Node* p = panel.Get();
    return p != nullptr && p->ActiveSelf();
}

void MissionIndicatorGuide::OnUpdate() {
    engine::Node* p = panel.Get();
    if (p == nullptr) return;
    const MissionIndicator* target = MissionIndicator::Current();
    const engine::CarController* car = Playground::LocalCar();
    const UiPlayingMissionTitle* title = banner.Get();
    // A missing banner does not block the guide. The player is tested here because the start test
    // below dereferences it.
    bool show = target != nullptr && car != nullptr && PlayInfo::player &&
                (title == nullptr || title->ShownChild() < 0);
    glm::vec2 at(0.0f), place(0.0f);
    if (show) {
        const glm::vec3 c = car->GetTransform().Position(), t = target->GetTransform().Position();
        at = {c.x, c.z};
        place = {t.x, t.z};
        // The distance is flat, in x and z, so a height difference alone never brings the guide
        // up.
        show =
            glm::length(place - at) > kNearMetres && SpawnPoint::Validate(PlayInfo::player->stats.mission, c);
    }
    if (p->ActiveSelf() != show) p->SetActive(show);
    if (!show) {
        // No rounded distance equals -1, so the next showing writes the label again.
        shownMetres_ = -1;
        return;
    }
    const glm::vec3 f = car->GetTransform().Forward();
    if (auto* a = arrow.Get()) {
        const char* glyph = ArrowGlyph(ArrowDegrees(at, {f.x, f.z}, place));
        if (a->GetText() != glyph) a->SetText(glyph);
    }
    // Tens of metres: the label is rebuilt only when the number it shows changes.
    const int metres = static_cast<int>(std::round(glm::length(place - at) / 10.0f)) * 10;
    // 64 m shows as 60 and 87 m as 90.
    if (metres != shownMetres_) {
        shownMetres_ = metres;
        if (auto* label = distance.Get()) label->SetFormatedNumber(metres);
    }
}

}  // namespace game
