/*
 * Decides from a saved setting whether the hint card starts visible, and lets the button's click
 * save that setting and hide the card.
 */
#include "game/gameplay/UiPlayingControlsHint.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/core/Settings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"

namespace game {

DORVEK_COMPONENT(UiPlayingControlsHint);

void UiPlayingControlsHint::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "card", card);
    LinkRef(f, linker, "okButton", okButton);
}

void UiPlayingControlsHint::OnStart() {
    engine::Node* c = card.Get();
    if (c == nullptr) return;
    c->SetActive(engine::Settings::GetInt(kSeenKey, 0) == 0);
    if (auto* b = okButton.Get())
        Subscribe(b->OnClick(), [this] {
            engine::Settings::SetInt(kSeenKey, 1);
            // Resolved again from the handle, since the node may be gone by the time of the click.
            if (engine::Node* shown = card.Get()) shown->SetActive(false);
        });
}

}  // namespace game
