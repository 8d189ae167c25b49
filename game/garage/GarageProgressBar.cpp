/*
 * Turns a figure and its maximum into a bar width and a label. SetFloat rounds and hands over to
 * Set, which draws through the two handles that ReadFields links. The full width is measured once,
 * so later widths are worked out from it and not from a bar already shortened.
 */
#include "game/garage/GarageProgressBar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/localization/Extensions.h"
#include "game/records/CarsConfig.h"

namespace game {

DORVEK_COMPONENT(GarageProgressBar);

void GarageProgressBar::Set(int value, int maxValue) {
    engine::RectTransform* rect = bar.Get();
    if (!rect) return;
    if (initwidth < 0.0f) initwidth = rect->SizeDelta().x;
    if (maxValue == 0 || std::abs(initwidth) < 1e-4f) return;
    // With a full width of 200, 30 of 120 gives 50, while 150 of 120 gives 250 and is cut to 200;
    // the label still reads 150.
    const float width =
        std::clamp(initwidth * static_cast<float>(value) / static_cast<float>(maxValue), 0.0f, initwidth);
    rect->SetSizeDelta({width, rect->SizeDelta().y});
    if (engine::Text* label = text.Get())
        label->SetText(Dorvek::Localization::Extensions::Persian(std::to_string(value)));
}

void GarageProgressBar::SetFloat(float value, float maxValue) {
    Set(RoundToEven(value), RoundToEven(maxValue));
}

void GarageProgressBar::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string b = f.value("bar", std::string()), t = f.value("text", std::string());
    linker.Defer([=, this, &linker] {
        bar = linker.ComponentAt<engine::RectTransform>(b);
        text = linker.ComponentAt<engine::Text>(t);
    });
}

}  // namespace game
