/*
 * Reads a list of coloured dots once, builds a UI image for each usable one and moves the images
 * as the local car drives. OnStart fills dots_ and images_, two lists that share their index with
 * Drawing::dots; Place relies on that match. OnUpdate calls Place only when the car has moved or
 * turned enough since the last placement.
 */
#include "game/gameplay/UiMapGround.h"

#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/vehicle/CarController.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/UiMap.h"

namespace game {

DORVEK_COMPONENT(UiMapGround);

namespace {
// The car moves less than this between two placements before the pieces move.
constexpr float kReplaceAfter = 0.25f;
// At the rim, 135 units out, this turn shifts a dot by about 0.68 units.
constexpr float kReturnAfter = 0.005f;  // radians the car turns before they turn

UiMapGround::Drawing Load() {
    UiMapGround::Drawing d;
    const char* path = "Scenes/Playground/Minimap";
    auto json = engine::Assets::ReadJson(path);
    // The order matters: the result is tested before it is dereferenced, and its being an object
    // before it is indexed by key.
    if (!json || !json->is_object() || !(*json)["colours"].is_array() || !(*json)["dots"].is_array()) {
        engine::Log::Error(std::string("[Playground] the minimap asset \"") + path +
                           "\" is missing or malformed");
        return d;
    }
    for (const auto& c : (*json)["colours"]) {
        // A malformed colour is still added, as opaque white, because dots refer to colours by
        // position and dropping one would shift those after it.
        glm::vec4 colour(1.0f);
        if (c.is_array() && c.size() == 4)
            for (std::size_t i = 0; i < 4; ++i)
                colour[static_cast<int>(i)] = c[i].is_number() ? c[i].get<float>() : 1.0f;
        d.colours.push_back(colour);
    }
    int skipped = 0;
    for (const auto& s : (*json)["dots"]) {
        bool ok = s.is_array() && s.size() == 4;
        for (std::size_t i = 0; ok && i < 4; ++i) ok = s[i].is_number();
        UiMapGround::Dot dot;
        if (ok) {
            // An entry holds x, z, diameter and colour index, in that order; the loop above has
            // made sure that all four are numbers.
            dot = {{s[0].get<float>(), s[1].get<float>()}, s[2].get<float>(), s[3].get<int>()};
            // One NaN or infinity makes the whole sum non-finite, so a single test covers the
            // three floats. The colour range is checked here because OnStart indexes the colours
            // without a check.
            ok = std::isfinite(dot.at.x + dot.at.y + dot.diameter) && dot.diameter > 0.0f &&
                 dot.colour >= 0 && dot.colour < static_cast<int>(d.colours.size());
        }
        if (!ok) {
            ++skipped;
            continue;
        }
        d.dots.push_back(dot);
    }
    if (skipped > 0)
        engine::Log::Error("[Playground] " + std::to_string(skipped) +
                           " minimap dots are malformed: skipped");
    return d;
}
}  // namespace

const UiMapGround::Drawing& UiMapGround::Map() {
    // Loaded on the first call and kept for the life of the program. A failed load is kept too, so
    // an empty drawing is not read again.
    static const Drawing drawing = Load();
    return drawing;
}

bool UiMapGround::InsideRim(glm::vec2 at, float diameter) {
    // A dot of diameter 10 fits at distance 130 (130 + 5 = 135) but not at 131.
    return glm::length(at) + diameter * 0.5f <= UiMap::Rim;
}

void UiMapGround::OnStart() {
    const Drawing& map = Map();
    dots_.reserve(map.dots.size());
    images_.reserve(map.dots.size());
    for (const Dot& d : map.dots) {
        auto node = engine::Node::Create("Dot", &GetNode());
        node->SetLayer(GetNode().Layer());
        auto* rect = node->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta({d.diameter, d.diameter});
        auto* image = node->AddComponent<engine::Image>();
        image->SetColor(map.colours[static_cast<std::size_t>(d.colour)]);
        image->SetRaycastTarget(false);
        // A radius of half the side turns the square image into a disc.
        image->SetCornerRadius(d.diameter * 0.5f);
        // Hidden by its image, not its node: a node turned on or off walks its components, which
        // would allocate every time the map moves.
        image->SetEnabled(false);
        // Both handles are added for every dot, so index i means the same dot in either list and
        // in the drawing.
        dots_.push_back(engine::HandleOf(rect));
        images_.push_back(engine::HandleOf(image));
    }
}

void UiMapGround::OnUpdate() {
    const engine::CarController* car = Playground::LocalCar();
    if (car == nullptr) return;
    const glm::vec3 c = car->GetTransform().Position();
    const glm::vec2 origin(c.x, c.z);
    const float headingRadians = UiMap::HeadingRadiansOf(car->GetNode());
    // The comparison is with the last placement, not the last frame, so slow movement adds up
    // until it passes a threshold. The remainder handles the wrap at pi: headings 3.14 and -3.14
    // differ by 6.28, which becomes about -0.003 and counts as no turn.
    if (placedAt_ && glm::length(origin - glm::vec2(placedAt_->x, placedAt_->y)) < kReplaceAfter &&
        std::abs(std::remainder(headingRadians - placedAt_->z, 6.2831853f)) < kReturnAfter)
        return;
    placedAt_ = glm::vec3(origin, headingRadians);
    Place(origin, headingRadians);
}

void UiMapGround::Place(glm::vec2 origin, float headingRadians) {
    const Drawing& map = Map();
    shown_ = 0;
    for (std::size_t i = 0; i < dots_.size() && i < map.dots.size(); ++i) {
        engine::RectTransform* rect = dots_[i].Get();
        engine::Image* image = images_[i].Get();
        // A dot whose rectangle or image no longer exists is passed over and not counted.
        if (rect == nullptr || image == nullptr) continue;
        const Dot& d = map.dots[i];
        const glm::vec2 at = UiMap::Turn(d.at - origin, headingRadians);
        const bool inside = InsideRim(at, d.diameter);
        if (image->Enabled() != inside) image->SetEnabled(inside);
        // A hidden dot keeps its old position; it is placed again in the same pass that shows it.
        if (!inside) continue;
        rect->SetAnchoredPosition(at);
        ++shown_;
    }
}

}  // namespace game
