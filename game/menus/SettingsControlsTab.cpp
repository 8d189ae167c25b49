#include "game/menus/SettingsControlsTab.h"

#include <cmath>

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "framework/ui/LocalText.h"
#include "game/menus/ControlSettings.h"
#include "game/menus/TemplateRefs.h"

namespace game {

DORVEK_COMPONENT(SettingsControlsTab);

void SettingsControlsTab::Refresh() {
    if (auto* t = autoAccelerateToggle.Get()) t->SetIsOnWithoutNotify(ControlSettings::AutoAccelerate());
    if (auto* t = leftHandedToggle.Get()) t->SetIsOnWithoutNotify(ControlSettings::LeftHanded());
    if (auto* l = sizeLabel.Get())
        l->SetFormatedText(
            {std::to_string(static_cast<int>(std::lround(ControlSettings::Scale() * 100.0f)))});
}

void SettingsControlsTab::OnStart() {
    if (auto* t = autoAccelerateToggle.Get())
        Subscribe(t->OnValueChanged(), [](bool on) { ControlSettings::SetAutoAccelerate(on); });
    if (auto* t = leftHandedToggle.Get())
        Subscribe(t->OnValueChanged(), [](bool on) { ControlSettings::SetLeftHanded(on); });
    auto step = [this](float delta) {
        ControlSettings::SetScale(ControlSettings::Scale() + delta);
        Refresh();
    };
    if (auto* b = smallerButton.Get())
        Subscribe(b->OnClick(), [step] { step(-ControlSettings::kScaleStep); });
    if (auto* b = largerButton.Get()) Subscribe(b->OnClick(), [step] { step(ControlSettings::kScaleStep); });
    if (auto* b = resetButton.Get())
        Subscribe(b->OnClick(), [this] {
            ControlSettings::Reset();
            Refresh();
        });
    Refresh();
}

void SettingsControlsTab::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "autoAccelerateToggle", autoAccelerateToggle);
    LinkRef(f, linker, "leftHandedToggle", leftHandedToggle);
    LinkRef(f, linker, "smallerButton", smallerButton);
    LinkRef(f, linker, "largerButton", largerButton);
    LinkRef(f, linker, "resetButton", resetButton);
    LinkRef(f, linker, "sizeLabel", sizeLabel);
}

}  // namespace game
