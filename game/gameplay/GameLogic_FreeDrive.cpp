/*
 * Runs a drive by steering the active play session. Starting opens the playing screen and swaps
 * the garage for the playground; leaving opens the pause screen, whose answer decides whether
 * BackToMenu swaps them back. With no active session, a step logs an error and changes nothing.
 */
#include "game/gameplay/GameLogic_FreeDrive.h"

#include <memory>

#include "engine/core/Log.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {

namespace {
PlaySession* Session(const char* what) {
    PlaySession* session = PlaySession::Active();
    if (session == nullptr)
        engine::Log::Error(std::string("[GameLogic_FreeDrive] no play session: cannot ") + what);
    return session;
}
}  // namespace

void GameLogic_FreeDrive::OnStart() {
    PlaySession* session = Session("start playing");
    if (session == nullptr) return;
    session->OpenPlaying();
    session->UnloadGarage();
    session->LoadPlayground();
}

void GameLogic_FreeDrive::OnLeave(std::function<void(bool)> /*callback*/) {
    // The pause screen may close after the session's logic was replaced: then it does nothing.
    std::weak_ptr<GameLogic_FreeDrive> weak = weak_from_this();
    // An expired pointer here means no shared_ptr owns this object. The callback then has to use
    // the raw this, so such an object must outlive the pause screen.
    const bool shared = !weak.expired();
    PlaySession* session = Session("open the pause screen");
    if (session == nullptr) return;
    session->OpenPause([this, weak, shared](bool goHome) {
        if (!goHome) return;
        if (!shared) {
            BackToMenu();
        } else if (auto self = weak.lock()) {
            self->BackToMenu();
        }
    });
}

void GameLogic_FreeDrive::BackToMenu() {
    PlaySession* session = Session("go back to the menu");
    if (session == nullptr) return;
    session->UnloadPlayground();
    session->LoadGarage();
    session->OpenMainMenu();
}

}  // namespace game
