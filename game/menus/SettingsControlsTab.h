#pragma once
// SettingsControlsTab: how to steer (buttons, the steering wheel or tilting the phone), auto-
// accelerate, the left-handed mirror and the size of the driving controls, the layout editor and a
// reset to the defaults. Every change is stored at once and an open playing screen follows it. With
// tilt chosen on a device without an accelerometer, a note says so.

#include "engine/scene/Handle.h"
#include "framework/Base.h"

namespace engine {
class Button;
class Node;
class Toggle;
}  // namespace engine
namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class SettingsControlsTab : public Dorvek::Base {
  public:
    engine::Handle<engine::Toggle> autoAccelerateToggle, leftHandedToggle;
    engine::Handle<engine::Toggle> buttonsToggle, wheelToggle, tiltToggle;
    engine::Handle<engine::Button> smallerButton, largerButton, resetButton, layoutButton;
    engine::Handle<Dorvek::Localization::LocalTextUi> sizeLabel;
    engine::Handle<engine::Node> tiltNote;

    void Refresh();
    void OnStart() override;
    // Fields named as the members above: paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
