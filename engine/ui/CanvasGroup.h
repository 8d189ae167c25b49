#pragma once
// engine::CanvasGroup: an opacity group. Its alpha multiplies into everything drawn below it; when not
// interactable no control below it reacts; when it does not block raycasts, pointers pass through the
// elements below it to whatever lies underneath. Nested groups multiply (alpha) and combine (flags),
// unless ignoreParentGroups is set.

#include "engine/scene/Component.h"

namespace engine {

class CanvasGroup : public Component {
  public:
    float Alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool i) { interactable_ = i; }
    bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool b) { blocksRaycasts_ = b; }
    bool IgnoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool i) { ignoreParentGroups_ = i; }

    struct Effective {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    // The combined state of every group from `node` up to its canvas.
    static Effective Resolve(const Node& node);

    // "alpha", "interactable", "blocksRaycasts", "ignoreParentGroups".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace engine
