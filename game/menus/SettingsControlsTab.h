#pragma once
// SettingsControlsTab: auto-accelerate, the left-handed mirror and the size of the driving controls,
// with a reset to the defaults. Every change is stored at once; the playing screen reads them when
// it opens.

#include "engine/scene/Handle.h"
#include "framework/Base.h"

namespace engine {
class Button;
class Toggle;
}  // namespace engine
namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class SettingsControlsTab : public Dorvek::Base {
  public:
    engine::Handle<engine::Toggle> autoAccelerateToggle, leftHandedToggle;
    engine::Handle<engine::Button> smallerButton, largerButton, resetButton;
    engine::Handle<Dorvek::Localization::LocalTextUi> sizeLabel;

    void Refresh();
    void OnStart() override;
    // Fields named as the members above: paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
