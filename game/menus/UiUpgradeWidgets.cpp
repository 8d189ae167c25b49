/*
 * Shows the upgrades of the car that Garage reports as shown and writes purchases back to its
 * model. UpgradeRules maps a kind to its level field, figure, price and item name, and
 * UiUpgradeTab::Display builds the detail view from these. The unlock widgets run the callbacks
 * given to them here; those change the model first, then call Garage::ApplyModel, then redraw from
 * the new state. UiUpgradeDriveMode follows the same path for drive modes, while UiUpgradeButton
 * works only from the level and price function its caller passes in.
 */
#include "game/menus/UiUpgradeWidgets.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "framework/audio/AudioManager.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "game/cars/Factory.h"
#include "game/garage/Garage.h"
#include "game/menus/UiParticleBurst.h"
#include "game/menus/UiUnlockButton.h"
#include "game/profile/Profile.h"
#include "game/records/CarsConfig.h"

namespace game {

DORVEK_COMPONENT(UiUpgradeButton);
DORVEK_COMPONENT(UiUpgradeTab);
DORVEK_COMPONENT(UiUpgradeDriveMode);

// Returns a reference into the given upgrades, so the purchase callback in Display can raise the
// level through it. Nitro leaves the switch and takes the final return, which also gives the
// function a result on every path.
std::uint8_t& UpgradeRules::Level(CarUpgrades& u, UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::Acceleration:
            return u.acceleration;
        case UpgradeKind::MaxSpeed:
            return u.speed;
        case UpgradeKind::Handling:
            return u.handling;
        case UpgradeKind::Brake:
            return u.brake;
        case UpgradeKind::Nitro:
            break;
    }
    return u.nitros;
}

// For nitro the figure is the regeneration value, not a count of nitros.
int UpgradeRules::Value(UpgradeKind kind, int carId, int level) {
    using V = CarsConfig::Values;
    switch (kind) {
        case UpgradeKind::Acceleration:
            return V::GetAcceleration(carId, level);
        case UpgradeKind::MaxSpeed:
            return V::GetSpeed(carId, level);
        case UpgradeKind::Handling:
            return V::GetHandling(carId, level);
        case UpgradeKind::Brake:
            return V::GetBrake(carId, level);
        case UpgradeKind::Nitro:
            break;
    }
    return V::GetNosRegenerate(carId, level);
}

int UpgradeRules::Price(UpgradeKind kind, int carId, int level) {
    using P = CarsConfig::Prices;
    switch (kind) {
        case UpgradeKind::Acceleration:
            return P::GetAcceleration(carId, level);
        case UpgradeKind::MaxSpeed:
            return P::GetSpeed(carId, level);
        case UpgradeKind::Handling:
            return P::GetHandling(carId, level);
        case UpgradeKind::Brake:
            return P::GetBrake(carId, level);
        case UpgradeKind::Nitro:
            break;
    }
    return P::GetNitros(carId, level);
}

// The array is indexed by the enum's number, so its order must follow UpgradeKind: Handling is 2
// and gives "handling". A new kind needs an entry here as well as a case in the switches above.
const char* UpgradeRules::Item(UpgradeKind kind) {
    static const char* const items[] = {"acceleration", "speed", "handling", "brake", "nitro"};
    return items[static_cast<int>(kind)];
}

// Clips that fail to load are left out, and with none left nothing is played, so missing sound
// files do not stop a purchase.
void PlayUpgradeSound() {
    std::vector<std::shared_ptr<engine::AudioClip>> clips;
    for (const auto& path : Factory::Sounds().upgrade)
        if (auto clip = engine::AudioClip::Load(path)) clips.push_back(clip);
    if (!clips.empty()) Dorvek::AudioManager::PlaySound(clips, 1.0f);
}

void UiUpgradeButton::Setup(int carId, int level, std::function<int(int, int)> onPrice,
                            std::function<void()> onClick) {
    if (auto* label = levelLabel.Get()) label->SetFormatedText({std::to_string(level + 1)});
    // onPrice is tested first because calling an empty std::function throws; without a price
    // function the hint stays hidden.
    const bool hint =
        onPrice && level + 1 < CarsConfig::MaxLevel() && Profile::Coins().value >= onPrice(carId, level + 1);
    if (engine::Node* n = notificon.Get()) n->SetActive(hint);
    engine::Button* b = button.Get();
    if (!b) return;
    // Only the handler added by the previous Setup is removed, so other listeners on the button
    // stay. An empty onClick sets the token back to 0, which keeps the next Setup from removing a
    // handler that is already gone.
    if (token_) b->OnClick().Remove(token_);
    token_ = onClick ? b->OnClick().Add(std::move(onClick)) : 0;
}

bool UiUpgradeButton::HintShown() const {
    engine::Node* n = notificon.Get();
    return n && n->ActiveSelf();
}

void UiUpgradeButton::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "levelLabel", levelLabel);
    LinkRef(f, linker, "notificon", notificon);
    LinkRef(f, linker, "button", button);
    // When the layout names no button, the one on this widget's own node is used.
    if (!f.contains("button"))
        linker.Defer([this] { button = engine::HandleOf(GetNode().GetComponent<engine::Button>()); });
}

void UiUpgradeTab::Display(UpgradeKind kind) {
    // Stored before the model check, so Shown() reports the requested kind even when no car is
    // shown.
    shown_ = kind;
    CarModelPtr model = Garage::ShownModel();
    if (!model) return;
    const int index = static_cast<int>(kind);
    // Headers are matched by position: child i belongs to the kind whose number is i, so the
    // children must be in enum order.
    if (engine::Node* h = headers.Get())
        for (std::size_t i = 0; i < h->ChildCount(); ++i)
            h->Child(i)->SetActive(static_cast<int>(i) == index);
    const int carId = model->id;
    const int level = UpgradeRules::Level(model->upgrades, kind);
    const int current = UpgradeRules::Value(kind, carId, level),
              next = UpgradeRules::Value(kind, carId, level + 1);
    UiUnlockButton* button = upgradeButton.Get();
    auto* label = desc.Get();
    // Levels count from 0 but are shown from 1. At level 2 with figures 40 now and 46 next, the
    // text receives 40, 6, 3 and 4: the figure, the gain, the shown level and the one after it.
    if (level < CarsConfig::MaxLevel()) {
        if (button) button->GetNode().SetActive(true);
        if (label)
            label->SetText(Dorvek::Localization::FormatText(
                descFormat, {std::to_string(current), std::to_string(next - current),
                             std::to_string(level + 1), std::to_string(level + 2)}));
    } else {
        if (button) button->GetNode().SetActive(false);
        if (label)
            label->SetText(Dorvek::Localization::FormatText(
                maxLevelDescFormat, {std::to_string(current), std::to_string(level + 1)}));
    }
    if (!button) return;
    // The callback keeps the model and kind that were on display when the button was set up, so
    // the purchase goes to that car and that kind even if shown_ has changed since.
    button->Setup(PriceCurrency::Money, UpgradeRules::Price(kind, carId, level), "upgrade",
                  UpgradeRules::Item(kind), [this, model, kind] {
                      // The level must rise before ApplyModel and Display run, because Display
                      // reads it again for the new figures and the next price.
                      UpgradeRules::Level(model->upgrades, kind) += 1;
                      // Any nitro purchase switches nitro use on if it was off, not just the first
                      // one.
                      if (kind == UpgradeKind::Nitro && !model->upgrades.UseNitros())
                          model->upgrades.SetUseNitros(true);
                      Garage::ApplyModel();
                      Display(kind);
                      OnUpgraded.Invoke();
                      if (auto* burst = particle.Get()) burst->Play(particleEdnPoint);
                      PlayUpgradeSound();
                  });
}

void UiUpgradeTab::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "headers", headers);
    LinkRef(f, linker, "desc", desc);
    LinkRef(f, linker, "upgradeButton", upgradeButton);
    LinkRef(f, linker, "particle", particle);
    if (f.contains("particleEdnPoint")) particleEdnPoint = engine::JsonVec2(f["particleEdnPoint"]);
    // The keys are resolved to text here, once. Display only fills in the stored formats, so it
    // does not look the keys up again.
    descFormat = Dorvek::Localization::LocalKit::Get(f.value("descKey", std::string("upgrade_desc")));
    maxLevelDescFormat =
        Dorvek::Localization::LocalKit::Get(f.value("maxLevelDescKey", std::string("upgrade_desc_max")));
}

// Ownership and the active mode are read afresh on each enable, which picks up a change of car
// made in the meantime.
void UiUpgradeDriveMode::OnEnable() {
    Setup();
}

void UiUpgradeDriveMode::Setup() {
    CarModelPtr model = Garage::ShownModel();
    if (!model) return;
    const int carId = model->id;
    const CarOptions current = model->upgrades.driveMode;
    using P = CarsConfig::Prices;
    const struct {
        UiUnlockToggle* toggle;
        CarOptions mode;
        int price;
        const char* item;
    } modes[] = {{arcadeMode.Get(), CarOptions::Arcade, P::GetArcade(carId), "arcade"},
                 {driftMode.Get(), CarOptions::Drift, P::GetDrift(carId), "drift"},
                 {simulationMode.Get(), CarOptions::Simulation, P::GetSimulation(carId), "simulation"}};
    for (const auto& m : modes) {
        if (!m.toggle) continue;
        const CarOptions mode = m.mode;
        // Owned means the mode's bit is set in options; the check mark follows the active mode.
        m.toggle->Setup(HasAny(model->upgrades.options, mode), current == mode, PriceCurrency::Gold, m.price,
                        "upgrade", m.item, [this, current, mode] {
                            // Pressing the active mode switches it off. With Drift active, Drift
                            // gives None and Arcade gives Arcade. `current` is a copy from the
                            // last Setup, so Setup must run again afterwards or the next press
                            // would compare with the old mode.
                            SetDriveMode(current == mode ? CarOptions::None : mode);
                            Setup();
                        });
    }
}

// Takes no payment itself: setting a mode also records it as owned, so the toggle must have
// settled the price beforehand. None changes only driveMode and leaves the owned bits alone, so a
// mode that is switched off need not be bought again.
void UiUpgradeDriveMode::SetDriveMode(CarOptions mode) {
    CarModelPtr model = Garage::ShownModel();
    if (!model) return;
    if (mode != CarOptions::None) model->upgrades.options |= mode;
    model->upgrades.driveMode = mode;
    Garage::ApplyModel();
    PlayUpgradeSound();
}

void UiUpgradeDriveMode::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "arcadeMode", arcadeMode);
    LinkRef(f, linker, "driftMode", driftMode);
    LinkRef(f, linker, "simulationMode", simulationMode);
}

}  // namespace game
