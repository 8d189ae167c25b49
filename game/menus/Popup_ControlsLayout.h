#pragma once
// Popup_ControlsLayout: the layout editor, opened from the controls tab over the settings. It shows
// the playing screen's driving controls for the chosen steering mode (at the chosen size, mirrored
// for the left hand when that is on) over faint outlines of the screen's fixed parts, lets the player
// drag each control where their thumbs want it (UiLayoutEditor; kept at once, for this orientation
// and steering mode), change their size, puts them back with the reset button and closes with done
// or back.

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
}
namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class UiDrivingLayout;

class Popup_ControlsLayout : public Dorvek::GameState {
  public:
    engine::Handle<engine::Button> doneButton, resetButton, smallerButton, largerButton;
    engine::Handle<UiDrivingLayout> layout;
    engine::Handle<Dorvek::Localization::LocalTextUi> modeLabel, sizeLabel;

    void OnStart() override;
    void Back() override;
    void ShowSize();
    // Fields named as the members above: paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
