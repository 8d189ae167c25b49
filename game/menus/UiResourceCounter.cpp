/*
 * Shows one currency balance and rolls the number towards new values. target_ is the real balance
 * and shown_ the one on display: SetValue sets both at once, while AnimateFrom moves target_ and
 * leaves OnUpdate to close the gap. The counter is registered between OnEnable and OnDisable.
 */
#include "game/menus/UiResourceCounter.h"

#include <cmath>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "framework/localization/Extensions.h"

namespace game {

DORVEK_COMPONENT(UiResourceCounter);

void UiResourceCounter::OnEnable() {
    ResourceCounters::Register(this);
    // Changes reported while the counter was unregistered did not reach it, so it reads the
    // balance afresh.
    SetValue(ResourceCounters::Balance(currency));
}

void UiResourceCounter::OnDisable() {
    ResourceCounters::Unregister(this);
}

void UiResourceCounter::SetValue(int balance) {
    target_ = balance;
    shown_ = static_cast<float>(balance);
    Show(balance);
}

void UiResourceCounter::AnimateFrom(ScreenPoint, int, int balance) {
    target_ = balance;  // counted up over about a second in OnUpdate
}

void UiResourceCounter::OnUpdate() {
    // Whole numbers are compared, so 100.4 counts as having reached 100 on the way down.
    if (static_cast<int>(shown_) == target_) return;
    // The step shrinks with the gap: at 60 frames a second a gap of 600 gives 40, while a gap of
    // 10 gives 0.67 and is raised to 1. Without that minimum the count would creep towards its
    // end.
    const float step = std::max(
        1.0f, std::abs(static_cast<float>(target_) - shown_) * engine::Time::UnscaledDeltaTime() * 4.0f);
    // The target bounds the step in both directions, so the number cannot overshoot.
    shown_ = shown_ < target_ ? std::min(shown_ + step, static_cast<float>(target_))
                              : std::max(shown_ - step, static_cast<float>(target_));
    Show(static_cast<int>(shown_));
}

void UiResourceCounter::Show(int value) {
    if (engine::Text* t = text.Get())
        t->SetText(Dorvek::Localization::Extensions::Persian(std::to_string(value)));
}

void UiResourceCounter::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    currency = static_cast<PriceCurrency>(f.value("currency", static_cast<int>(currency)));
    const std::string t = f.value("text", std::string());
    linker.Defer([=, this, &linker] {
        text = t.empty() ? engine::HandleOf(GetNode().GetComponent<engine::Text>())
                         : linker.ComponentAt<engine::Text>(t);
    });
}

}  // namespace game
