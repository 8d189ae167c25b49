#include "game/gameplay/GameLogic_FreeDrive.h"

#include <memory>

#include "game/gameplay/PlayInfo.h"
#include "game/gameplay/PlayScenes.h"

namespace game {

void GameLogic_FreeDrive::OnStart() {
    PlayScenes::OpenPlaying();
    PlayScenes::UnloadGarage();
    PlayScenes::LoadPlayground();
}

void GameLogic_FreeDrive::OnLeave(std::function<void(bool)> /*callback*/) {
    // The pause screen may close after the session's logic was replaced: then it does nothing.
    std::weak_ptr<GameLogic_FreeDrive> weak = weak_from_this();
    const bool shared = !weak.expired();
    PlayScenes::OpenPause([this, weak, shared](bool goHome) {
        if (!goHome) return;
        if (!shared) {
            BackToMenu();
        } else if (auto self = weak.lock()) {
            self->BackToMenu();
        }
    });
}

void GameLogic_FreeDrive::BackToMenu() {
    PlayScenes::UnloadPlayground();
    PlayScenes::LoadGarage();
    PlayScenes::OpenMainMenu();
}

}  // namespace game
