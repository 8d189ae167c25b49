/*
 * Combines opacity groups by walking from a node towards the root, starting from neutral values:
 * alpha 0.5 inside 0.8 resolves to 0.4, and one false flag wins.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"

namespace engine {

DORVEK_COMPONENT(CanvasGroup);

CanvasGroup::Effective CanvasGroup::Resolve(const Node& node) {
    Effective e;
    for (const Node* n = &node; n != nullptr; n = n->Parent()) {
        if (auto* g = n->GetComponent<CanvasGroup>(); g && g->IsActiveAndEnabled()) {
            e.alpha *= g->alpha_;
            e.interactable = e.interactable && g->interactable_;
            e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts_;
            // The group's own values are already in, so only the ones above it are cut off.
            if (g->ignoreParentGroups_) break;
        }
        // Checked after the group, so one on the root canvas's own node still counts.
        if (auto* c = n->GetComponent<Canvas>(); c && c->IsRootCanvas()) break;
    }
    return e;
}

void CanvasGroup::ReadFields(const Json& f, TemplateLinker&) {
    alpha_ = f.value("alpha", alpha_);
    interactable_ = f.value("interactable", interactable_);
    blocksRaycasts_ = f.value("blocksRaycasts", blocksRaycasts_);
    ignoreParentGroups_ = f.value("ignoreParentGroups", ignoreParentGroups_);
}

}  // namespace engine
