/*
 * Holds two complete placements of one rectangle and switches between them on request. ReadFields
 * only stores the portrait overrides; OnCreate turns them into a full placement, so it needs them
 * read first. Apply then writes one of the two through Put.
 */
#include "engine/ui/OrientationLayout.h"

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine {

DORVEK_COMPONENT(OrientationLayout);

OrientationLayout::Placement OrientationLayout::Capture(const RectTransform& rt, const Node& node) {
    return {rt.AnchorMin(),        rt.AnchorMax(), rt.Pivot(),
            rt.AnchoredPosition(), rt.SizeDelta(), node.GetTransform().LocalScale()};
}

void OrientationLayout::Put(RectTransform& rt, Node& node, const Placement& p) {
    rt.SetAnchors(p.anchorMin, p.anchorMax);
    rt.SetPivot(p.pivot);
    rt.SetAnchoredPosition(p.anchoredPosition);
    rt.SetSizeDelta(p.sizeDelta);
    node.GetTransform().SetLocalScale(p.scale);
}

void OrientationLayout::OnCreate() {
    auto* rt = GetNode().GetComponent<RectTransform>();
    if (!rt) return;
    landscape_ = Capture(*rt, GetNode());
    // The portrait placement starts as the landscape one with the template's overrides read on top,
    // through the RectTransform's own field reader so presets mean the same in both.
    auto scratch = Node::Create("scratch");
    auto* tmp = scratch->AddComponent<RectTransform>();
    // Seeding with the landscape values lets each field missing from the overrides fall back to
    // them.
    Put(*tmp, *scratch, landscape_);
    TemplateLinker linker(scratch.get());
    tmp->ReadFields(portraitFields_, linker);
    portrait_ = Capture(*tmp, *scratch);
    // Scale belongs to the node, not the rectangle, so it is read separately.
    portrait_.scale = portraitFields_.contains("scale") ? JsonVec3(portraitFields_["scale"], landscape_.scale)
                                                        : landscape_.scale;
    Destroy(scratch.get());
}

void OrientationLayout::Apply(RectTransform& rect, bool portrait) {
    // applied_ starts empty, so the first call always places. Repeats with the same orientation do
    // nothing, which keeps changes made to the rectangle since.
    if (applied_ && *applied_ == portrait) return;
    applied_ = portrait;
    Put(rect, GetNode(), portrait ? portrait_ : landscape_);
}

void OrientationLayout::ReadFields(const Json& f, TemplateLinker&) {
    if (f.contains("portrait") && f["portrait"].is_object()) portraitFields_ = f["portrait"];
}

}  // namespace engine
