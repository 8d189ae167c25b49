#pragma once
// Layout groups: a horizontal or vertical group places its active children (those without
// LayoutElement.ignoreLayout) one after another inside its padding, each at its preferred size (from
// a LayoutElement, else its graphic's preferred size when the group controls sizes, else its current
// size), spreading extra space when forced to expand. ContentSizeFitter resizes its own rectangle to
// the preferred size of its layout group or graphic (scroll view content).

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

class RectTransform;

class LayoutElement : public Component {
  public:
    float preferredWidth = -1.0f;  // -1: unset
    float preferredHeight = -1.0f;
    float flexibleWidth = 0.0f;
    float flexibleHeight = 0.0f;
    bool ignoreLayout = false;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

class LayoutGroup : public Component {
  public:
    struct Padding {
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    Padding padding;
    float spacing = 0.0f;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;

    // Sets the children's anchors, positions and (when controlled) sizes inside `rect`.
    void Arrange(RectTransform& rect);
    // The size the group wants: padding plus its children's preferred sizes and spacing.
    glm::vec2 PreferredSize();
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

    // Preferred size of a child for layout.
    static glm::vec2 ChildPreferred(Node& child, bool controlWidth, bool controlHeight);

  protected:
    virtual bool Vertical() const = 0;

  private:
    // Arrange's working lists, kept so a layout pass every frame allocates nothing.
    std::vector<Node*> kids_;
    std::vector<glm::vec2> sizes_;
};

class HorizontalLayoutGroup : public LayoutGroup {
  protected:
    bool Vertical() const override { return false; }
};

class VerticalLayoutGroup : public LayoutGroup {
  protected:
    bool Vertical() const override { return true; }
};

class ContentSizeFitter : public Component {
  public:
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void Fit(RectTransform& rect);
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

}  // namespace engine
