#pragma once
// Showing and hiding the panels of a menu screen through their show/hide animation. A hidden panel
// rests in its hide pose, faded out and taking no touches; one that never showed is simply switched off.

namespace engine {
class Node;
}

namespace game {

struct MenuPanels {
    // Shows (activating it first) or hides `panel`; nothing for nullptr.
    static void Show(engine::Node* panel, bool visible);
    // Starts the show animation of every panel of `screen` except those inside `skip`, which is left
    // switched off.
    static void ShowAllBut(engine::Node& screen, engine::Node* skip);
};

}  // namespace game
