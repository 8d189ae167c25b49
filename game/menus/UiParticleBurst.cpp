/*
 * Animates a burst of dots with one shared clock. Play creates the dots and adds them to dots_;
 * OnUpdate places them from time_ and removes those that have arrived. Because time_ and end_
 * belong to the whole widget, a Play during a running burst restarts the clock of the dots in
 * flight and sends them to the new end point.
 */
#include "game/menus/UiParticleBurst.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace game {

DORVEK_COMPONENT(UiParticleBurst);

void UiParticleBurst::Play(glm::vec2 endPoint) {
    end_ = endPoint;
    time_ = 0.0f;
    // Fewer dots at a lower effect detail; a burst always shows some.
    const int dots = engine::GraphicsSettings::EffectCount(count);
    for (int i = 0; i < dots; ++i) {
        auto node = engine::Node::Create("Dot", &GetNode());
        node->SetLayer(GetNode().Layer());
        auto* rect = node->AddComponent<engine::RectTransform>();
        rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rect->SetPivot({0.5f, 0.5f});
        rect->SetSizeDelta({size, size});
        auto* image = node->AddComponent<engine::Image>();
        image->SetColor(color);
        image->SetCornerRadius(size * 0.5f);
        image->SetRaycastTarget(false);
        const float angle = engine::Random::Range(0.0f, 6.2831853f);
        // With a spread of 90 the dots scatter 36 to 90 units from the centre, in any direction.
        const float reach = engine::Random::Range(0.4f, 1.0f) * spread;
        dots_.push_back({engine::HandleOf(node.get()),
                         {std::cos(angle) * reach, std::sin(angle) * reach},
                         engine::Random::Range(0.0f, 0.15f)});
    }
}

void UiParticleBurst::OnUpdate() {
    if (dots_.empty()) return;
    // Unscaled time keeps the burst running when game time is slowed or paused.
    time_ += engine::Time::UnscaledDeltaTime();
    for (auto it = dots_.begin(); it != dots_.end();) {
        engine::Node* node = it->node.Get();
        // Before its delay is over a dot gets a negative quotient, clamped to 0, and waits at the
        // centre. With the default 0.8 seconds and a delay below 0.15, the last dot ends before
        // about 0.95 seconds.
        const float t = std::clamp((time_ - it->delay) / duration, 0.0f, 1.0f);
        if (!node || t >= 1.0f) {
            // The node may already be gone; then just its entry is erased. erase returns the next
            // dot, so the iterator is not advanced here.
            if (node) engine::Destroy(node);
            it = dots_.erase(it);
            continue;
        }
        // Out to the scatter point, then along a curve to the end point.
        const float out = std::min(1.0f, t * 3.0f);
        // The way home starts as the scatter ends, at about a third of the time. At t = 0.665,
        // home is 0.5 and its square 0.25: the dot is a quarter of the way to the end point and
        // has lost a quarter of its alpha.
        const float home = std::max(0.0f, (t - 0.33f) / 0.67f);
        // Fast at first, then slowing: at out = 0.5 the dot has covered 0.75 of its scatter.
        const glm::vec2 scattered = it->scatter * (1.0f - (1.0f - out) * (1.0f - out));
        const glm::vec2 p = scattered + (end_ - scattered) * (home * home);
        if (auto* rect = node->GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition(p);
        if (auto* image = node->GetComponent<engine::Image>())
            image->SetColor({color.r, color.g, color.b, color.a * (1.0f - home * home)});
        ++it;
    }
}

void UiParticleBurst::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    count = std::clamp(f.value("count", count), 0, 64);
    // The lower bound also keeps the division by duration in OnUpdate away from zero.
    duration = std::max(0.05f, f.value("duration", duration));
    size = f.value("size", size);
    spread = f.value("spread", spread);
    if (f.contains("color")) color = engine::JsonColor(f["color"], color);
}

}  // namespace game
