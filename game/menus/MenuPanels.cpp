/*
 * Switches menu panels on and off together with their show or hide animation.
 */
#include "game/menus/MenuPanels.h"

#include "engine/scene/Node.h"
#include "framework/ui/UiShowHide.h"

namespace game {

void MenuPanels::Show(engine::Node* panel, bool visible) {
    if (!panel) return;
    if (visible) {
        panel->SetActive(true);
        Dorvek::UiShowHide::ShowAll(*panel);
        return;
    }
    if (!panel->ActiveSelf()) return;
    // A result of zero or less leaves no animation to wait for, so the panel is switched off at
    // once.
    if (Dorvek::UiShowHide::HideAll(*panel) <= 0.0f) panel->SetActive(false);
}

void MenuPanels::ShowAllBut(engine::Node& screen, engine::Node* skip) {
    if (skip) skip->SetActive(false);
    Dorvek::UiShowHide::ShowAll(screen);
}

}  // namespace game
