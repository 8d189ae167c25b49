/*
 * Connects buttons to sounds and to the settings popup. Ordinary buttons get the click sound from
 * a component on their node, while back buttons share one sound function installed through a load
 * hook. Both sounds come from function pointers set elsewhere, and a null pointer means silence.
 */
#include "game/ui/UiButtonSound.h"

#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "framework/GameManager.h"
#include "framework/LoadPhases.h"
#include "framework/UiButtonBack.h"
#include "framework/audio/AudioManager.h"

namespace game {

DORVEK_COMPONENT(UiButtonSound);
DORVEK_COMPONENT(UiSettingsButton);

DORVEK_LOAD_HOOK(Dorvek::LoadPhase::AfterFirstScene, "BackSound", [] { UiButtonSound::InstallBackSound(); });

void UiButtonSound::InstallBackSound() {
    Dorvek::UiButtonBack::SetBackSound([] {
        // The pointer and path are read at each press, not at installation, so a clip source set
        // later still takes effect.
        if (backSound == nullptr) return;
        const std::string& path = backSound();
        if (!path.empty()) Dorvek::AudioManager::PlaySound(engine::AudioClip::Load(path), 1.0f);
    });
}

void UiButtonSound::OnStart() {
    engine::Button* b = GetNode().GetComponent<engine::Button>();
    // A back button plays the back sound instead (UiButtonBack); one click, one sound.
    if (!b || GetNode().GetComponent<Dorvek::UiButtonBack>() != nullptr) {
        // With no click to listen for, the component removes itself and leaves the node in place.
        DestroyScript();
        return;
    }
    Subscribe(b->OnClick(), [] {
        if (clickSound == nullptr) return;
        const std::string& path = clickSound();
        if (!path.empty()) Dorvek::AudioManager::PlaySound(engine::AudioClip::Load(path), 1.0f);
    });
}

void UiSettingsButton::OnCreate() {
    engine::Button* b = nullptr;
    // A path that leads to no button falls back to the button on this node. ReadFields() must have
    // run before this, or the path is ignored.
    if (hasPath_) {
        engine::Node* n = GetNode().Find(buttonPath_);
        if (n) b = n->GetComponent<engine::Button>();
    }
    if (!b) b = GetNode().GetComponent<engine::Button>();
    if (!b) {
        DestroyScript();
        return;
    }
    Subscribe(b->OnClick(), [] { Dorvek::GameManager::OpenPopup("State_Settings"); });
}

void UiSettingsButton::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    hasPath_ = f.contains("button");
    buttonPath_ = f.value("button", std::string());
}

}  // namespace game
