#pragma once
// GarageProgressBar: one performance bar of the car information panel. The bar's rectangle is as wide
// as the figure's share of the maximum (measured from its authored width on first use); the label
// shows the figure.

#include "engine/scene/Handle.h"
#include "framework/Base.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class GarageProgressBar : public Dorvek::Base {
  public:
    engine::Handle<engine::RectTransform> bar;
    engine::Handle<engine::Text> text;
    float initwidth = -1.0f;  // not measured yet

    // Nothing when maxValue or the measured width is zero.
    void Set(int value, int maxValue);
    // Rounds both (halves to even) and calls Set.
    void SetFloat(float value, float maxValue);

    // "bar", "text": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
