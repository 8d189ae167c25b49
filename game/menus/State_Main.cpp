/*
 * Wires the home screen's buttons, puts the profile's car on show, then polls ten times a second
 * to redraw the player's name, the upgrade badge and the settings icon. Two ideas of "the car"
 * live side by side: selectedCar is the one being looked at and may be unowned, while the
 * profile's selection moves only to a car that is owned or has just been bought. NextCar and the
 * unlock callback keep the two in step where they can, and PreClose settles any difference left
 * when the screen goes away.
 */
#include "game/menus/State_Main.h"
#include "game/menus/SaveStatusColour.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/TemplateRefs.h"
#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "framework/GameManager.h"
#include "framework/PopupQueue.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"
#include "game/account/Account.h"
#include "game/cars/Factory.h"
#include "game/garage/Garage.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/NameEntry.h"
#include "game/menus/UiConditionalButton.h"
#include "game/menus/UiUnlockButton.h"
#include "game/profile/Profile.h"
#include "game/profile/PurchaseLogic.h"
#include "game/records/CarsConfig.h"
#include "game/session/PlayInfo.h"
#include "game/ui/Popup_Confirm.h"

namespace game {

DORVEK_COMPONENT(State_Main);

using Dorvek::GameManager;

namespace {
constexpr const char* kProfileKey = "settings_profile";
}

void State_Main::OnStart() {
    // The unlock panel is held back because the screen opens on the profile's car; Run then sets
    // both panels explicitly.
    MenuPanels::ShowAllBut(GetNode(), unlockPanel.Get());
    StartRoutine(Run());
}

// Acceleration, speed and nitros count double. Handling 3 and brake 4 add up to 7 and still fail,
// while acceleration 2, speed 1 and nitros 1 give 2 * 4 = 8 and pass.
bool State_Main::IsUpgradedEnough(const CarModel& model) {
    const CarUpgrades& u = model.upgrades;
    const int sum = u.handling + u.brake + 2 * (u.acceleration + u.speed + u.nitros);
    return sum > 7;
}

engine::Task<> State_Main::Run() {
    // A button the template does not link is skipped, so a layout may leave some out.
    auto onClick = [this](engine::Button* b, auto fn) {
        if (b) Subscribe(b->OnClick(), fn);
    };
    onClick(settingsButton.Get(), [] { GameManager::OpenState("State_Settings", false); });
    // The name chip is the way players look for their profile; the settings screen opens on that tab.
    onClick(profileButton.Get(), [] { GameManager::OpenState("State_Settings", false); });
    onClick(updateButton.Get(), [] { GameManager::OpenState("State_Upgrades", false); });
    onClick(gameButton.Get(), [] { GameManager::OpenState("State_Games", false); });
    onClick(leaguesButton.Get(), [] { GameManager::OpenState("State_Leagues", false); });
    onClick(nextButton.Get(), [this] { NextCar(1); });
    onClick(prevButton.Get(), [this] { NextCar(-1); });
    if (auto* custom = customButton.Get())
        custom->Setup(
            [] {
                CarModelPtr car = Profile::Car::Current();
                // With no current car the test fails as well, so the player gets the popup and
                // customization stays closed.
                if (car && IsUpgradedEnough(*car)) return true;
                if (auto* popup = GameManager::OpenPopup<Popup_Confirm>())
                    popup
                        ->SetupByKey("must_upgrade", true, false,
                                     [](bool) { GameManager::OpenState("State_Upgrades", false); })
                        ->SetCharacter(1);
                return false;
            },
            [] { GameManager::OpenState("State_Customization", false); });

    Garage::SetCamera("MainMenu");
    // Browsing starts from the profile's selection, so the first step of NextCar is taken relative
    // to that car.
    selectedCar = Profile::Car::Selected();
    Garage::SelectCar(Profile::Car::Current());
    MenuPanels::Show(mainPanel.Get(), true);
    MenuPanels::Show(unlockPanel.Get(), false);

    // The first Refresh comes only after this wait, so the name, badge and icon keep their
    // template look for half a second.
    co_await engine::WaitSeconds(0.5);
    // Checked once for each run of the routine, not in the loop below, so a short nickname queues
    // a single popup.
    if (NameEntry::Length(Account::Nickname()) < NameEntry::kMinNickname)
        Dorvek::PopupQueue::Add(0.0f, [] { GameManager::OpenPopup("Popup_InputName"); });
    // The loop has no exit of its own. Polling lets coins, nickname and save status change
    // elsewhere without having to notify this screen.
    for (;;) {
        Refresh();
        co_await engine::WaitRealtime(0.1);
    }
}

void State_Main::ShowPlayerName() {
    auto* label = profileName.Get();
    if (!label) return;
    // The name the room knows us by, else the account's nickname (before the first session sets it).
    const PlayerPtr& me = PlayInfo::player;
    const std::string& name = me && !me->meta.name.empty() ? me->meta.name : Account::Nickname();
    // The fallback stays a keyed text, so it follows a change of language.
    label->stringKey = name.empty() ? kProfileKey : std::string();
    label->SetText(name.empty() ? Dorvek::Localization::LocalKit::Get(kProfileKey) : name);
}

void State_Main::Refresh() {
    ShowPlayerName();
    // The badge follows the profile's car, even while an unowned one is on show.
    if (engine::Node* notif = updateNotif.Get())
        notif->SetActive(IsUpgradeAvailable(Profile::Car::Current()).value);
    if (engine::Image* image = settingsImage.Get()) {
        image->SetColor(SaveStatusColour(Account::IsProfileModified(), engine::Time::GameTime()));
    }
}

// The two panels exclude each other: the main one for an owned car, the unlock one for a car still
// to be bought.
void State_Main::ShowOwnedPanel(bool owned) {
    MenuPanels::Show(mainPanel.Get(), owned);
    MenuPanels::Show(unlockPanel.Get(), !owned);
}

void State_Main::NextCar(int step) {
    const int target = selectedCar + step;
    // The check comes before selectedCar is written, so a step past the end changes nothing: from
    // car 0, a step of -1 asks for car -1 and returns here if there is no such car.
    if (!Factory::Cars::Exist(target)) return;
    selectedCar = target;
    const bool owned = Profile::Car::Exist(target).value;
    ShowOwnedPanel(owned);
    if (owned) {
        // The selection is written first because the garage is then handed the profile's current
        // car.
        Profile::Car::SetSelected(target);
        Garage::SelectCar(Profile::Car::Current());
        return;
    }
    // An unowned car is shown through a fresh base model, and the unlock callback buys that same
    // model. The profile's selection stays untouched until then.
    CarModelPtr base = Factory::Cars::CreatBaseModel(target);
    Garage::SelectCar(base);
    if (auto* unlock = unlockButton.Get())
        unlock->Setup(Factory::Cars::GetPrice(target), "car", "car" + std::to_string(target),
                      [this, base, target] {
                          PurchaseLogic::UnlockCar(base);
                          Profile::Car::SetSelected(target);
                          // The player may have browsed on before this callback runs. The bought
                          // car is still selected in the profile, but the panels change only if it
                          // is the one on show.
                          if (selectedCar == target) ShowOwnedPanel(true);
                      });
}

float State_Main::PreClose() {
    // Only an unowned car on show needs undoing. selectedCar itself is left alone, since Run reads
    // it from the profile again.
    if (!Profile::Car::Exist(selectedCar).value) {
        CarModelPtr owned = Profile::Car::Current();
        // The garage builds the new car a moment later; what will be played changes now.
        if (PlayInfo::player && owned) PlayInfo::player->carModel = owned;
        Garage::SelectCar(owned);
    }
    return GameState::PreClose();
}

void State_Main::Back() {
    if (auto* popup = GameManager::OpenPopup<Popup_Confirm>())
        popup->SetupByKey("config_exit", true, true, [](bool ok) {
            if (ok) engine::Device::Quit();
        });
}

Dorvek::ResultBool& State_Main::IsUpgradeAvailable(const CarModelPtr& model) {
    if (!model) return Dorvek::ResultBool::Set(false);
    const int id = model->id;
    const int money = Profile::Coins().value;
    const CarUpgrades& u = model->upgrades;
    using P = CarsConfig::Prices;
    // The price functions share one signature, so the loop can treat the five upgrades alike, and
    // the first affordable one settles the answer.
    const struct {
        int level;
        int (*price)(int, int);
    } upgrades[] = {{u.acceleration, P::GetAcceleration},
                    {u.brake, P::GetBrake},
                    {u.handling, P::GetHandling},
                    {u.nitros, P::GetNitros},
                    {u.speed, P::GetSpeed}};
    for (const auto& up : upgrades)
        if (up.level + 1 < CarsConfig::MaxLevel() && money >= up.price(id, up.level + 1))
            return Dorvek::ResultBool::Set(true);
    return Dorvek::ResultBool::Set(false);
}

// The keys match the member names. A new handle needs its own line here, or the template cannot
// fill it.
void State_Main::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "mainPanel", mainPanel);
    LinkRef(f, linker, "unlockPanel", unlockPanel);
    LinkRef(f, linker, "unlockButton", unlockButton);
    LinkRef(f, linker, "customButton", customButton);
    LinkRef(f, linker, "settingsButton", settingsButton);
    LinkRef(f, linker, "profileButton", profileButton);
    LinkRef(f, linker, "settingsImage", settingsImage);
    LinkRef(f, linker, "profileName", profileName);
    LinkRef(f, linker, "updateButton", updateButton);
    LinkRef(f, linker, "updateNotif", updateNotif);
    LinkRef(f, linker, "gameButton", gameButton);
    LinkRef(f, linker, "nextButton", nextButton);
    LinkRef(f, linker, "prevButton", prevButton);
    LinkRef(f, linker, "leaguesButton", leaguesButton);
}

}  // namespace game
