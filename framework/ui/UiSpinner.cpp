#include "framework/ui/UiSpinner.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"

namespace Dorvek {

DORVEK_COMPONENT(UiSpinner);

void UiSpinner::OnUpdate() {
    auto* image = GetNode().GetComponent<engine::Image>();
    if (!image || cycleSeconds <= 0.0f) return;
    time_ += engine::Time::UnscaledDeltaTime();
    const float phase = std::fmod(time_ / cycleSeconds, 2.0f);
    // Fill up over one cycle, then empty from the other side over the next.
    image->SetFillOrigin(phase < 1.0f ? 0 : 1);
    image->SetFillAmount(phase < 1.0f ? phase : 2.0f - phase);
}

void UiSpinner::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    cycleSeconds = f.value("cycleSeconds", cycleSeconds);
}

}  // namespace Dorvek
