/*
 * Works out where a UI rectangle lies inside its parent from anchors, pivot, offset and size
 * delta. There are two paths: LocalRect derives the size on demand by recursing up the parent
 * chain, while Place takes the parent's finished placement and stores the canvas-space results.
 * CanvasToLocal reads those stored results, so it reflects the last Place, which must run for a
 * parent before its children. ReadFields and SetSizeWithCurrentAnchors change just the inputs; the
 * stored rectangles follow at the next Place.
 */
#include "engine/ui/RectTransform.h"

#include <map>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"

namespace engine {

DORVEK_COMPONENT(RectTransform);

namespace {

struct Preset {
    glm::vec2 min, max, pivot;
    // False keeps the pivot the component already has.
    bool setPivot;
};

// Built on the first call and kept until the program ends. Since y points up, 1 is the top edge.
// Edge presets also move the pivot onto that edge: with "top-right", an anchoredPosition of (-10,
// -10) leaves a gap of 10 units to both edges.
const std::map<std::string, Preset>& Presets() {
    static const std::map<std::string, Preset> p = {
        {"stretch", {{0, 0}, {1, 1}, {0.5f, 0.5f}, false}},
        {"center", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, false}},
        {"top", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, true}},
        {"bottom", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, true}},
        {"left", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, true}},
        {"right", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, true}},
        {"top-left", {{0, 1}, {0, 1}, {0, 1}, true}},
        {"top-right", {{1, 1}, {1, 1}, {1, 1}, true}},
        {"bottom-left", {{0, 0}, {0, 0}, {0, 0}, true}},
        {"bottom-right", {{1, 0}, {1, 0}, {1, 0}, true}},
        {"top-stretch", {{0, 1}, {1, 1}, {0.5f, 1}, true}},
        {"bottom-stretch", {{0, 0}, {1, 0}, {0.5f, 0}, true}},
        {"left-stretch", {{0, 0}, {0, 1}, {0, 0.5f}, true}},
        {"right-stretch", {{1, 0}, {1, 1}, {1, 0.5f}, true}},
        {"middle-stretch", {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, false}},
        {"center-stretch", {{0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}, false}},
    };
    return p;
}

}  // namespace

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = int(axis);
    const RectTransform* parent = ParentRect();
    float parentSize = 0.0f;
    if (parent) {
        parentSize = i == 0 ? parent->LocalRect().width : parent->LocalRect().height;
    } else if (Canvas* c = GetNode().GetComponent<Canvas>()) {
        parentSize = c->Size()[i];
    }
    // Solves the size formula for sizeDelta. With a parent 800 wide, anchors 0 to 1 and size 300
    // this stores 300 - 800 = -500; when both anchors are equal, sizeDelta is the size itself.
    sizeDelta_[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
}

Rect RectTransform::LocalRect() const {
    glm::vec2 parentSize(0.0f);
    if (const RectTransform* parent = ParentRect()) {
        // Recurses to the topmost rectangle. Without a parent, parentSize stays 0 and sizeDelta
        // alone gives the size.
        Rect pr = parent->LocalRect();
        parentSize = glm::vec2(pr.width, pr.height);
    }
    const glm::vec2 size = (anchorMax_ - anchorMin_) * parentSize + sizeDelta_;
    return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

glm::vec2 RectTransform::CanvasToLocal(glm::vec2 p) const {
    glm::vec2 s = worldScale_;
    // Keeps the division below finite when an axis is scaled to zero.
    if (s.x == 0.0f) s.x = 1e-6f;
    if (s.y == 0.0f) s.y = 1e-6f;
    return (p - worldPivot_) / s;
}

RectTransform* RectTransform::ParentRect() const {
    if (GetNode().GetComponent<Canvas>() && !GetNode().Parent()) return nullptr;
    // Ancestors without a RectTransform are skipped, so a plain grouping node does not interrupt
    // the layout.
    for (Node* n = GetNode().Parent(); n != nullptr; n = n->Parent())
        if (auto* rt = n->GetComponent<RectTransform>()) return rt;
    return nullptr;
}

Canvas* RectTransform::GetCanvas() const {
    return GetNode().GetComponentInParent<Canvas>();
}

void RectTransform::Place(const Rect& parentLocal, glm::vec2 parentWorldPivot, glm::vec2 parentWorldScale) {
    const glm::vec2 parentMin(parentLocal.x, parentLocal.y);
    const glm::vec2 parentSize(parentLocal.width, parentLocal.height);
    const glm::vec2 aMin = parentMin + anchorMin_ * parentSize;
    const glm::vec2 aMax = parentMin + anchorMax_ * parentSize;
    const glm::vec2 size = aMax - aMin + sizeDelta_;
    // Measured from the parent's pivot, because parentLocal is. For a parent x of -400 and width
    // 800 with anchors 0 to 1 and pivot 0.5, this is -400 + 800 * 0.5 = 0 plus the offset.
    const glm::vec2 pivotLocal = aMin + (aMax - aMin) * pivot_ + anchoredPosition_;
    const glm::vec3 s = GetNode().GetTransform().LocalScale();
    const Rect oldLocal = localRect_;
    localRect_ = Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    worldScale_ = parentWorldScale * glm::vec2(s.x, s.y);
    worldPivot_ = parentWorldPivot + parentWorldScale * pivotLocal;
    worldRect_ =
        Rect{worldPivot_.x + localRect_.x * worldScale_.x, worldPivot_.y + localRect_.y * worldScale_.y,
             size.x * worldScale_.x, size.y * worldScale_.y};
    // A negative scale mirrors the rectangle; x 100 with width -50 becomes x 50 with width 50, as
    // Rect::Contains needs. worldScale_ keeps its sign, so point conversion still mirrors.
    if (worldRect_.width < 0) worldRect_.x += worldRect_.width, worldRect_.width = -worldRect_.width;
    if (worldRect_.height < 0) worldRect_.y += worldRect_.height, worldRect_.height = -worldRect_.height;
    // Compares unscaled sizes, so a change of scale alone raises nothing, while the first
    // placement counts as a change.
    const bool sizeChanged =
        !placed_ || oldLocal.width != localRect_.width || oldLocal.height != localRect_.height;
    placed_ = true;
    // Comes last, so that listeners read the finished placement.
    if (sizeChanged) onSizeChanged_.Invoke("[UI] [RectTransform] OnSizeChanged");
}

void RectTransform::ReadFields(const Json& f, TemplateLinker&) {
    if (f.contains("anchor") && f["anchor"].is_string()) {
        auto it = Presets().find(f["anchor"].get<std::string>());
        if (it != Presets().end()) {
            anchorMin_ = it->second.min;
            anchorMax_ = it->second.max;
            if (it->second.setPivot) pivot_ = it->second.pivot;
            // With "top-stretch", x fills the parent while sizeDelta.y keeps its value as the
            // height of the strip.
            if (it->second.min != it->second.max && !f.contains("sizeDelta")) {
                // Stretched axes default to filling the anchors.
                if (it->second.min.x != it->second.max.x) sizeDelta_.x = 0.0f;
                if (it->second.min.y != it->second.max.y) sizeDelta_.y = 0.0f;
            }
        }
    }
    // Explicit fields are read after the preset and override the parts they name.
    if (f.contains("anchorMin")) anchorMin_ = JsonVec2(f["anchorMin"], anchorMin_);
    if (f.contains("anchorMax")) anchorMax_ = JsonVec2(f["anchorMax"], anchorMax_);
    if (f.contains("pivot")) pivot_ = JsonVec2(f["pivot"], pivot_);
    if (f.contains("anchoredPosition"))
        anchoredPosition_ = JsonVec2(f["anchoredPosition"], anchoredPosition_);
    if (f.contains("sizeDelta")) sizeDelta_ = JsonVec2(f["sizeDelta"], sizeDelta_);
}

}  // namespace engine
