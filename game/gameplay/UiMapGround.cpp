#include "game/gameplay/UiMapGround.h"

#include <algorithm>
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
constexpr float kReturnAfter = 0.005f;  // radians the car turns before they turn
// Square-ended pieces (rectangular areas) are only slightly rounded.
constexpr float kAreaCorner = 2.0f;

UiMapGround::Drawing Load() {
    UiMapGround::Drawing d;
    const char* path = "Scenes/Playground/Minimap";
    auto json = engine::Assets::ReadJson(path);
    if (!json || !json->is_object() || !(*json)["colours"].is_array() || !(*json)["segments"].is_array()) {
        engine::Log::Error(std::string("[Playground] the minimap asset \"") + path +
                           "\" is missing or malformed");
        return d;
    }
    for (const auto& c : (*json)["colours"]) {
        glm::vec4 colour(1.0f);
        if (c.is_array() && c.size() == 4)
            for (int i = 0; i < 4; ++i)
                colour[i] = c[static_cast<std::size_t>(i)].is_number()
                                ? c[static_cast<std::size_t>(i)].get<float>()
                                : 1.0f;
        d.colours.push_back(colour);
    }
    int skipped = 0;
    for (const auto& s : (*json)["segments"]) {
        bool ok = s.is_array() && s.size() == 7;
        for (std::size_t i = 0; ok && i < 7; ++i) ok = s[i].is_number();
        UiMapGround::Segment seg;
        if (ok) {
            seg = {{s[0].get<float>(), s[1].get<float>()},
                   {s[2].get<float>(), s[3].get<float>()},
                   s[4].get<float>(),
                   s[5].get<int>(),
                   s[6].get<int>() != 0};
            ok = std::isfinite(seg.a.x + seg.a.y + seg.b.x + seg.b.y + seg.width) && seg.width > 0.0f &&
                 seg.colour >= 0 && seg.colour < static_cast<int>(d.colours.size());
        }
        if (!ok) {
            ++skipped;
            continue;
        }
        d.segments.push_back(seg);
    }
    if (skipped > 0)
        engine::Log::Error("[Playground] " + std::to_string(skipped) +
                           " minimap segments are malformed: skipped");
    return d;
}
}  // namespace

const UiMapGround::Drawing& UiMapGround::Map() {
    static const Drawing drawing = Load();
    return drawing;
}

std::optional<std::pair<glm::vec2, glm::vec2>> UiMapGround::Clip(glm::vec2 a, glm::vec2 b, float radius) {
    if (!(radius > 0.0f)) return std::nullopt;
    const glm::vec2 d = b - a;
    const float dd = glm::dot(d, d);
    const float c = glm::dot(a, a) - radius * radius;
    if (dd < 1e-8f) {
        if (c > 0.0f) return std::nullopt;
        return std::make_pair(a, b);
    }
    // |a + t d| = radius at the roots; the inside is between them.
    const float half = glm::dot(a, d);
    const float disc = half * half - dd * c;
    if (disc <= 0.0f) return std::nullopt;
    const float root = std::sqrt(disc);
    const float t0 = std::max(0.0f, (-half - root) / dd), t1 = std::min(1.0f, (-half + root) / dd);
    if (t0 >= t1) return std::nullopt;
    return std::make_pair(a + d * t0, a + d * t1);
}

void UiMapGround::OnStart() {
    const Drawing& map = Map();
    pieces_.reserve(map.segments.size());
    for (const Segment& s : map.segments) {
        auto node = engine::Node::Create("Piece", &GetNode());
        node->SetLayer(GetNode().Layer());
        auto* rect = node->AddComponent<engine::RectTransform>();
        auto* image = node->AddComponent<engine::Image>();
        image->SetColor(map.colours[static_cast<std::size_t>(s.colour)]);
        image->SetRaycastTarget(false);
        image->SetCornerRadius(s.round ? s.width * 0.5f : std::min(kAreaCorner, s.width * 0.5f));
        node->SetActive(false);
        pieces_.push_back(engine::HandleOf(rect));
    }
}

void UiMapGround::OnUpdate() {
    const engine::CarController* car = Playground::LocalCar();
    if (car == nullptr) return;
    const glm::vec3 c = car->GetTransform().Position();
    const glm::vec2 origin(c.x, c.z);
    const float heading = UiMap::HeadingOf(car->GetNode());
    if (placedAt_ && glm::length(origin - glm::vec2(placedAt_->x, placedAt_->y)) < kReplaceAfter &&
        std::abs(std::remainder(heading - placedAt_->z, 6.2831853f)) < kReturnAfter)
        return;
    placedAt_ = glm::vec3(origin, heading);
    Place(origin, heading);
}

void UiMapGround::Place(glm::vec2 origin, float heading) {
    const Drawing& map = Map();
    shown_ = 0;
    for (std::size_t i = 0; i < pieces_.size() && i < map.segments.size(); ++i) {
        engine::RectTransform* rect = pieces_[i].Get();
        if (rect == nullptr) continue;
        const Segment& s = map.segments[i];
        // Cut so the piece with its round ends stays inside the rim.
        const auto part = UiMapGround::Clip(UiMap::Turn(s.a - origin, heading),
                                            UiMap::Turn(s.b - origin, heading), UiMap::Rim - s.width * 0.5f);
        engine::Node& node = rect->GetNode();
        if (!part) {
            if (node.ActiveSelf()) node.SetActive(false);
            continue;
        }
        const glm::vec2 d = part->second - part->first;
        rect->SetAnchoredPosition((part->first + part->second) * 0.5f);
        rect->SetSizeDelta({glm::length(d) + (s.round ? s.width : 0.0f), s.width});
        rect->GetTransform().SetLocalEulerDegrees({0.0f, 0.0f, glm::degrees(std::atan2(d.y, d.x))});
        if (!node.ActiveSelf()) node.SetActive(true);
        ++shown_;
    }
}

}  // namespace game
