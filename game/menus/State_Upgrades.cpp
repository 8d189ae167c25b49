/*
 * Sets up the upgrade screen for the model the garage is showing. Five buttons open one shared tab
 * for their own kind of upgrade, and a sixth opens the options with turbo and exhaust flame. The
 * widgets are given their levels and flags at setup, so after a purchase the matching setup method
 * runs again and reads the model anew.
 */
#include "game/menus/State_Upgrades.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "framework/ui/UiShowHide.h"
#include "game/garage/Garage.h"
#include "game/menus/UiUnlockButton.h"
#include "game/menus/UiUpgradeWidgets.h"
#include "game/records/CarsConfig.h"

namespace game {

DORVEK_COMPONENT(State_Upgrades);

void State_Upgrades::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    Garage::SetCamera("MainMenu");
    // The tab reports an upgrade through this event; without the new setup the buttons would keep
    // the level they were given before it.
    if (auto* tab = upgradeTab.Get()) Subscribe(tab->OnUpgraded, [this] { SetupUpgradeButtons(); });
    SetupUpgradeButtons();
    // Uses the same widget as the performance buttons but with no price function; its click just
    // opens child 1, the options.
    if (auto* others = othersButton.Get()) others->Setup(0, 9999, nullptr, [this] { ShowTab(1); });
    if (auto* close = closeWindow.Get()) Subscribe(close->OnClick(), [this] { ShowTab(-1); });
    SetupOptions();
    // The screen starts with the window closed, until one of the buttons opens a tab.
    ShowTab(-1);
}

// Runs on opening and again from its own purchase callbacks. With no model on show the option
// widgets are left as they are.
void State_Upgrades::SetupOptions() {
    CarModelPtr model = Garage::ShownModel();
    if (!model) return;
    const int carId = model->id;
    if (auto* turbo = unlockTurbo.Get())
        turbo->Setup(model->upgrades.UseTurbo(), model->upgrades.UseTurbo(), PriceCurrency::Money,
                     CarsConfig::Prices::GetTurbo(carId), "upgrade", "turbo", [this, model] {
                         // The order counts: the flag must be in the model before ApplyModel puts
                         // it on the garage car, and SetupOptions comes last so that it reads the
                         // flag as set. The callback keeps the model it was set up with, so the
                         // option goes to the car whose price was shown.
                         model->upgrades.SetUseTurbo(true);
                         Garage::ApplyModel();
                         PlayUpgradeSound();
                         SetupOptions();
                     });
    if (auto* flame = unlockBackfire.Get())
        flame->Setup(model->upgrades.UseExhaustFlame(), model->upgrades.UseExhaustFlame(),
                     PriceCurrency::Money, CarsConfig::Prices::GetBackfire(carId), "upgrade", "backfire",
                     [this, model] {
                         // The same sequence as for the turbo, with the flame's own flag and
                         // price.
                         model->upgrades.SetUseExhaustFlame(true);
                         Garage::ApplyModel();
                         PlayUpgradeSound();
                         SetupOptions();
                     });
}

void State_Upgrades::SetupUpgradeButtons() {
    CarModelPtr model = Garage::ShownModel();
    if (!model) return;
    const int carId = model->id;
    // Pairs each button with its kind, so level, price and tab content all follow from that one
    // value.
    const struct {
        UiUpgradeButton* button;
        UpgradeKind kind;
    } buttons[] = {{accelerationButton.Get(), UpgradeKind::Acceleration},
                   {maxSpeedButton.Get(), UpgradeKind::MaxSpeed},
                   {handlingButton.Get(), UpgradeKind::Handling},
                   {brakeButton.Get(), UpgradeKind::Brake},
                   {boostsButton.Get(), UpgradeKind::Nitro}};
    for (const auto& b : buttons) {
        if (!b.button) continue;
        const UpgradeKind kind = b.kind;
        b.button->Setup(
            carId, UpgradeRules::Level(model->upgrades, kind),
            [kind](int id, int level) { return UpgradeRules::Price(kind, id, level); },
            [this, kind] {
                // The tab is filled for this kind before it is shown, since all five buttons share
                // it.
                if (auto* tab = upgradeTab.Get()) tab->Display(kind);
                ShowTab(0);
            });
    }
}

void State_Upgrades::ShowTab(int index) {
    engine::Node* w = window.Get();
    if (!w) return;
    const int count = static_cast<int>(w->ChildCount());
    // With two children, index 1 opens the options, while -1 or 2 closes the window and switches
    // both children off.
    const bool open = index >= 0 && index < count;
    w->SetActive(open);
    for (int i = 0; i < count; ++i) w->Child(i)->SetActive(i == index);
    // The close button sits outside the window (its children are the tabs) and goes with it.
    if (auto* close = closeWindow.Get()) close->GetNode().SetActive(open);
}

// OnStart subscribes through these handles just once, so they have to be linked before it runs.
void State_Upgrades::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "accelerationButton", accelerationButton);
    LinkRef(f, linker, "maxSpeedButton", maxSpeedButton);
    LinkRef(f, linker, "handlingButton", handlingButton);
    LinkRef(f, linker, "brakeButton", brakeButton);
    LinkRef(f, linker, "boostsButton", boostsButton);
    LinkRef(f, linker, "othersButton", othersButton);
    LinkRef(f, linker, "window", window);
    LinkRef(f, linker, "closeWindow", closeWindow);
    LinkRef(f, linker, "upgradeTab", upgradeTab);
    LinkRef(f, linker, "unlockTurbo", unlockTurbo);
    LinkRef(f, linker, "unlockBackfire", unlockBackfire);
    LinkRef(f, linker, "driveMode", driveMode);
}

}  // namespace game
