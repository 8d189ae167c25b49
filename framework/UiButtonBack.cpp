/*
 * Turns clicks on the node's Button into Back() on the enclosing GameState. OnStart subscribes and
 * OnDestroy unsubscribes with the stored handle and token, while the sound is one callback shared
 * by all instances.
 */
#include "framework/UiButtonBack.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "framework/GameState.h"

namespace Dorvek {
namespace {
std::function<void()>& BackSound() {
    static std::function<void()> play;
    return play;
}
}  // namespace

DORVEK_COMPONENT(UiButtonBack);

void UiButtonBack::SetBackSound(std::function<void()> play) {
    BackSound() = std::move(play);
}

void UiButtonBack::OnStart() {
    if (auto* button = GetNode().GetComponent<engine::Button>()) {
        button_ = engine::HandleOf(button);
        // The callback captures a raw this, so it must be removed before the component goes away.
        token_ = button->OnClick().Add([this] { Clicked(); });
    }
}

void UiButtonBack::OnDestroy() {
    // The button may already be gone (destroyed on its own); then so is its event.
    if (auto* button = button_.Get()) button->OnClick().Remove(token_);
}

void UiButtonBack::Clicked() {
    if (auto* state = GetNode().GetComponentInParent<GameState>()) state->Back();
    // Plays even when no GameState was found above the button; with no sound installed the click
    // is silent.
    if (BackSound()) BackSound()();
}

}  // namespace Dorvek
