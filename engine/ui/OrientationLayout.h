#pragma once
// engine::OrientationLayout: a second placement of a rectangle for portrait screens (taller than wide).
// The template's own RectTransform values are the landscape placement; "portrait" overrides any of
// them (and the node's scale). The canvas layout pass applies the matching one before placing the
// node, so rotating the phone or resizing the window re-arranges a screen without code.
// Put it on nodes that no show/hide animation moves (animate a stretched parent instead).

#include <glm/glm.hpp>
#include <optional>

#include "engine/scene/Component.h"

namespace engine {

class Node;
class RectTransform;

class OrientationLayout : public Component {
  public:
    struct Placement {
        glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, anchoredPosition{0.0f}, sizeDelta{100.0f};
        glm::vec3 scale{1.0f};
    };
    // The placement a rectangle has now, and putting one on it (the node carries the scale).
    static Placement Capture(const RectTransform& rect, const Node& node);
    static void Put(RectTransform& rect, Node& node, const Placement& placement);
    // Applies the portrait or landscape placement when the orientation differs from the last one.
    void Apply(RectTransform& rect, bool portrait);
    const Placement& Landscape() const { return landscape_; }
    const Placement& Portrait() const { return portrait_; }
    void OnCreate() override;
    // "portrait": { RectTransform fields ("anchor" presets too), "scale": [x, y, z] }.
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    Placement landscape_, portrait_;
    Json portraitFields_;
    std::optional<bool> applied_;
};

}  // namespace engine
