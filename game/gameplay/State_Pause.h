#pragma once
// State_Pause: the pause screen over the playground. It stops the car (hand brake on) and offers the
// settings, going home and resuming; the back key resumes. Under its title it says what the running
// competition asks of the player.

#include <functional>

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
}
namespace Dorvek::Localization {
class LocalText;
}

namespace game {

class State_Pause : public Dorvek::GameState {
  public:
    engine::Handle<engine::Button> settingsButton, homeButton, resumeButton;
    engine::Handle<Dorvek::Localization::LocalText> goal;

    // The close handler (go home or not) for a pause screen opened without a play session; with one,
    // the session's own handler (PlaySession::OpenPause) runs.
    static std::function<void(bool goHome)> OnClose;
    State_Pause* Setup(std::function<void(bool goHome)> onClose);

    // Closes the screen, then hands `goHome` to the close handler.
    void Close(bool goHome);

    void OnStart() override;
    void Back() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

// A button that works the device's back action on the top screen (the playing screen's pause).
class UiPauseButton : public engine::Component {
  public:
    engine::Handle<engine::Button> button;
    void OnCreate() override;
};

}  // namespace game
