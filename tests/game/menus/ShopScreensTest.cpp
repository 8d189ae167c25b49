// The shop screens over a headless garage: browsing and buying cars, the customization screens'
// preview, purchase and restore, and the upgrades screen's levels, options and drive modes.
#include "tests/game/menus/MenuTestRig.h"

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framework/localization/Extensions.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "game/menus/State_Custom_Cart.h"
#include "game/menus/State_Custom_Single.h"
#include "game/menus/State_Main.h"
#include "game/menus/State_Upgrades.h"
#include "game/menus/UiConditionalButton.h"
#include "game/menus/UiMaterialList.h"
#include "game/menus/UiParticleBurst.h"
#include "game/menus/UiUnlockButton.h"
#include "game/menus/UiUpgradeWidgets.h"
#include "game/records/CarsConfig.h"
#include "game/ui/Popup_Confirm.h"

namespace game::test {
namespace {

using Dorvek::GameManager;

bool Active(engine::Component* c) {
    return c && c->GetNode().ActiveInHierarchy();
}

TEST_F(MenuTest, TheNameChipAndTheGearBothOpenTheSettings) {
    for (int button = 0; button < 2; ++button) {
        auto* main = Open<State_Main>();
        ASSERT_NE(main, nullptr);
        Tap(button == 0 ? main->profileButton.Get() : main->settingsButton.Get());
        Run(1.0);
        ASSERT_NE(GameManager::CurrentState(), nullptr) << button;
        EXPECT_EQ(GameManager::CurrentState()->GetNode().Name(), "State_Settings") << button;
    }
}

TEST_F(MenuTest, TheNameChipShowsTheNicknameElseTheWordProfile) {
    PlayInfo::player->meta.name.clear();
    auto* main = Open<State_Main>();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->profileName.Get(), nullptr);
    EXPECT_EQ(main->profileName.Get()->FormattedText(), "Tester");  // the account's, before any session
    PlayInfo::player->meta.name = "Racer9";                         // a new name, as the popup sets it
    Run(0.3);
    EXPECT_EQ(main->profileName.Get()->FormattedText(), "Racer9");
    PlayInfo::player->meta.name.clear();
    Account::SetNickname("", nullptr);
    Run(0.3);
    EXPECT_EQ(main->profileName.Get()->FormattedText(),
              Dorvek::Localization::LocalKit::Get("settings_profile"));
}

TEST_F(MenuTest, TheCurrencyPlusOpensTheGameSelectionWhereItIsHidden) {
    auto* main = Open<State_Main>();
    ASSERT_NE(main, nullptr);
    engine::Node* plus = main->GetNode().Find("TopBar/Money/Plus");
    ASSERT_NE(plus, nullptr);
    Tap(plus->GetComponent<engine::Button>());
    Run(1.2);
    ASSERT_NE(GameManager::CurrentState(), nullptr);
    EXPECT_EQ(GameManager::CurrentState()->GetNode().Name(), "State_Games");
    for (const char* chip : {"TopBar/Gold/Plus", "TopBar/Money/Plus", "TopBar/Keys/Plus"}) {
        engine::Node* p = GameManager::CurrentState()->GetNode().Find(chip);
        ASSERT_NE(p, nullptr) << chip;
        EXPECT_FALSE(p->ActiveSelf()) << chip << " on the screen it leads to";
    }
}

TEST_F(MenuTest, ASixDigitBalanceFitsBetweenItsPlusAndItsIcon) {
    Profile::EarnMoney(999999 - Profile::Coins().value, "test", "0");
    auto* main = Open<State_Main>();
    ASSERT_NE(main, nullptr);
    for (int portrait = 0; portrait < 2; ++portrait) {
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        engine::Input::SetScreenSize(portrait ? glm::vec2{720, 1280} : glm::vec2{1280, 720});
        Run(0.3);
        engine::UiSystem::Layout();
        engine::Node* chip = main->GetNode().Find("TopBar/Money");
        ASSERT_NE(chip, nullptr);
        auto* amount = chip->Find("Amount")->GetComponent<engine::Text>();
        ASSERT_EQ(amount->GetText(), Dorvek::Localization::Extensions::Persian("999999"));
        const engine::Rect text = amount->GetRectTransform()->WorldRect();
        const engine::Rect plus = chip->Find("Plus")->GetComponent<engine::RectTransform>()->WorldRect();
        const engine::Rect icon = chip->Find("IconBack")->GetComponent<engine::RectTransform>()->WorldRect();
        // The digits, centred in their box, stay clear of the plus on the left and the icon on the right.
        const float half = amount->PreferredWidth() * 0.5f, middle = text.x + text.width * 0.5f;
        EXPECT_GE(middle - half, plus.x + plus.width) << "runs into the plus";
        EXPECT_LE(middle + half, icon.x) << "runs into the icon";
        // And the chips stay on the screen and apart.
        const engine::Rect keys =
            main->GetNode().Find("TopBar/Keys")->GetComponent<engine::RectTransform>()->WorldRect();
        EXPECT_GE(keys.x, 0.0f);
    }
    engine::Input::SetScreenSize({1280, 720});
}

TEST_F(MenuTest, MainMenuBrowsesAndBuysCarsInEachCurrency) {
    auto* main = Open<State_Main>();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Garage::CameraName(), "MainMenu");
    ASSERT_EQ(builtIds, std::vector<int>{0});
    main->NextCar(-1);  // the first car has no previous one
    EXPECT_EQ(main->selectedCar, 0);

    // Car, its currency, the price from its file name, and how to afford it.
    struct Case {
        int car;
        PriceCurrency currency;
        int price;
        void (*earn)(int, std::string_view, std::string_view);
        int (*balance)();
    } cases[] = {
        {1, PriceCurrency::Money, 6000, Profile::EarnMoney, [] { return Profile::Coins().value; }},
        {3, PriceCurrency::Gold, 300, Profile::EarnGold, [] { return Profile::Gems().value; }},
        {6, PriceCurrency::Key, 25, Profile::EarnKeys, [] { return Profile::Keys().value; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("car " + std::to_string(c.car));
        const int selectedBefore = Profile::Car::Selected();
        main->NextCar(c.car - main->selectedCar);
        Run(1.2);
        EXPECT_EQ(main->selectedCar, c.car);
        EXPECT_EQ(builtIds.back(), c.car);                    // its stock look is on the stand
        EXPECT_EQ(Profile::Car::Selected(), selectedBefore);  // browsing keeps the car for play
        EXPECT_TRUE(Active(main->unlockButton.Get()));
        EXPECT_EQ(main->unlockButton->PriceText(), std::to_string(c.price));

        // Short of the price: the player is told, nothing is bought.
        confirms.clear();
        const int start = c.balance();
        if (start >= c.price) Profile::Reset();
        Tap(main->unlockButton->button.Get());
        EXPECT_EQ(confirms, std::vector<std::string>{"shop_not_enough"});
        EXPECT_FALSE(Profile::Car::Exist(c.car).value);

        // With enough: paid, owned with its eight stock items, selected, back to the owned panel.
        c.earn(c.price + 5, "test", "0");
        const int before = c.balance();
        Tap(main->unlockButton->button.Get());
        Run(1.2);
        EXPECT_EQ(c.balance(), before - c.price);
        EXPECT_TRUE(Profile::Car::Exist(c.car).value);
        EXPECT_EQ(Profile::Car::Selected(), c.car);
        const CarModelPtr model = Factory::Cars::CreatBaseModel(c.car);
        EXPECT_TRUE(PurchaseLogic::Unlocked("body_color", c.car, model->customization.bodyMaterialId).value);
        EXPECT_TRUE(PurchaseLogic::Unlocked("ring", c.car, model->customization.wheelId).value);
        EXPECT_TRUE(Active(main->customButton.Get()));
    }
    // Past the last car nothing happens.
    const int last = static_cast<int>(Factory::Cars::GetAll().size()) - 1;
    main->NextCar(last - main->selectedCar);
    main->NextCar(1);
    EXPECT_EQ(main->selectedCar, last);
}

TEST_F(MenuTest, LeavingTheMainMenuOnAnUnownedCarPlaysTheOwnedOne) {
    // Every way out of the main menu that does not buy the browsed car: the currency chips' plus
    // (to the game selection, where free drive and the league start) and the settings.
    const char* exits[] = {"TopBar/Money/Plus", "TopBar/Gold/Plus", "settings"};
    for (const char* exit : exits) {
        SCOPED_TRACE(exit);
        auto* main = Open<State_Main>();
        ASSERT_NE(main, nullptr);
        main->NextCar(1);
        Run(1.2);
        ASSERT_FALSE(Profile::Car::Exist(1).value);
        ASSERT_EQ(builtIds.back(), 1);  // the unowned car is on show
        if (std::string(exit) == "settings") {
            Tap(main->settingsButton.Get());
        } else {
            engine::Node* plus = main->GetNode().Find(exit);
            ASSERT_NE(plus, nullptr);
            Tap(plus->GetComponent<engine::Button>());
        }
        // The car to play is the owned one at once, before any new screen can start a match.
        ASSERT_NE(Car(), nullptr);
        EXPECT_EQ(Car()->id, Profile::Car::Selected());
        EXPECT_TRUE(Profile::Car::Exist(Car()->id).value);
        Run(1.2);
        EXPECT_EQ(Car()->id, 0);
        EXPECT_EQ(builtIds.back(), 0);  // and it is the one on the stand
        GameManager::OpenState("State_Main", true);
        Run(1.2);
    }
}

TEST_F(MenuTest, LeavingACustomizationScreenThroughAPlusShowsTheStoredLookAgain) {
    auto* glass = Open<State_Custom_GlassColor>();
    ASSERT_NE(glass, nullptr);
    UiMaterialList* list = glass->materials.at(0).Get();
    ASSERT_NE(list, nullptr);
    const Factory::Materials::Info* other = nullptr;
    for (const auto& m : list->materials)
        if (m.id != Car()->customization.glassMaterialId && m.price.value > 0) other = &m;
    ASSERT_NE(other, nullptr);
    glass->OnMaterialSelected(list, *other);
    ASSERT_EQ(looks.back().glassMaterialId, other->id);
    engine::Node* plus = glass->GetNode().Find("TopBar/Money/Plus");
    ASSERT_NE(plus, nullptr);
    Tap(plus->GetComponent<engine::Button>());
    Run(1.2);
    ASSERT_EQ(GameManager::CurrentState()->GetNode().Name(), "State_Games");
    EXPECT_EQ(looks.back(), Car()->customization);
}

TEST_F(MenuTest, CustomizationNeedsALittleUpgradingFirst) {
    struct Case {
        std::uint8_t acceleration, speed, nitros;
        const char* opens;
    } cases[] = {{0, 0, 0, "State_Upgrades"}, {2, 1, 1, "State_Customization"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opens);
        Car()->upgrades.acceleration = c.acceleration;
        Car()->upgrades.speed = c.speed;
        Car()->upgrades.nitros = c.nitros;
        auto* main = Open<State_Main>();
        ASSERT_NE(main, nullptr);
        Tap(main->customButton->Target());
        Run(1.2);
        if (auto* popup = dynamic_cast<Popup_Confirm*>(GameManager::CurrentPopup())) {
            EXPECT_FALSE(popup->cancelButton()->GetNode().ActiveSelf());
            popup->Back();  // any answer goes to the upgrades
            Run(1.2);
        }
        ASSERT_NE(GameManager::CurrentState(), nullptr);
        EXPECT_EQ(GameManager::CurrentState()->GetNode().Name(), c.opens);
    }
}

TEST_F(MenuTest, SingleChoiceScreenAppliesOwnedPreviewsOthersAndRestoresOnLeaving) {
    auto* glass = Open<State_Custom_GlassColor>();
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(Garage::CameraName(), "GlassColor");
    UiMaterialList* list = glass->materials.at(0).Get();
    ASSERT_NE(list, nullptr);
    const std::uint8_t stock = Car()->customization.glassMaterialId;
    EXPECT_TRUE(list->SetSelectedId(stock));
    const Factory::Materials::Info* other = nullptr;
    const Factory::Materials::Info* owned = nullptr;
    for (const auto& m : list->materials) {
        if (m.id != stock && m.price.value > 0 && !other) other = &m;
        if (m.id == stock) owned = &m;
    }
    ASSERT_TRUE(other && owned);
    const Factory::Materials::Info otherInfo = *other;  // the list goes with its screen

    // Not owned: previewed with its price, the stored look unchanged.
    glass->OnMaterialSelected(list, *other);
    EXPECT_EQ(looks.back().glassMaterialId, other->id);
    EXPECT_EQ(Car()->customization.glassMaterialId, stock);
    EXPECT_TRUE(Active(glass->unlockButton.Get()));
    EXPECT_EQ(glass->unlockButton->PriceText(), std::to_string(other->price.value));

    // Owned: stored at once, no price shown.
    glass->OnMaterialSelected(list, *owned);
    EXPECT_EQ(Car()->customization.glassMaterialId, stock);
    EXPECT_FALSE(Active(glass->unlockButton.Get()));

    // Leaving after an unbought preview shows the stored look again.
    glass->OnMaterialSelected(list, *other);
    glass->Back();
    EXPECT_EQ(looks.back(), Car()->customization);
    Run(1.2);

    // Bought: paid, owned and stored; the swatch is marked.
    glass = Open<State_Custom_GlassColor>();
    list = glass->materials.at(0).Get();
    Profile::EarnMoney(100000, "test", "0");
    Profile::EarnGold(1000, "test", "0");
    Profile::EarnKeys(100, "test", "0");
    glass->OnMaterialSelected(list, otherInfo);
    Tap(glass->unlockButton->button.Get());
    EXPECT_EQ(Car()->customization.glassMaterialId, otherInfo.id);
    EXPECT_TRUE(Profile::Items::Exist(PurchaseLogic::GetSku("glass_color", 0, otherInfo.id)).value);
    EXPECT_FALSE(Active(glass->unlockButton.Get()));
}

TEST_F(MenuTest, BodyColourOpensOnTheTabHoldingTheCurrentPaint) {
    auto* body = Open<State_Custom_BodyColor>();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->materials.size(), body->tabToggles.size());
    int on = 0;
    for (std::size_t i = 0; i < body->materials.size(); ++i) {
        UiMaterialList* list = body->materials[i].Get();
        const bool holds = std::any_of(list->materials.begin(), list->materials.end(), [](const auto& m) {
            return m.id == Car()->customization.bodyMaterialId;
        });
        EXPECT_EQ(body->tabToggles[i]->IsOn(), holds) << i;
        EXPECT_EQ(list->GetNode().ActiveSelf(), holds) << i;
        on += holds ? 1 : 0;
        // Fewer materials than slots: the spare slots are hidden.
        const auto slots = list->Slots();
        for (std::size_t s = 0; s < slots.size(); ++s)
            EXPECT_EQ(slots[s]->GetNode().ActiveSelf(), s < list->materials.size());
    }
    EXPECT_EQ(on, 1);
}

TEST_F(MenuTest, WheelsAskForTheMissingPartOrTheSumInMoney) {
    auto* wheels = Open<State_Custom_Wheels>();
    ASSERT_NE(wheels, nullptr);
    EXPECT_EQ(Garage::CameraName(), "Wheels");
    UiMaterialList* list = wheels->materialList.Get();
    const std::uint8_t stockRim = Car()->customization.rimColorId;
    const Factory::Materials::Info* colour = nullptr;
    for (const auto& m : list->materials)
        if (m.id != stockRim && m.price.value > 0) colour = &m;
    ASSERT_NE(colour, nullptr);

    // Model owned, colour not: only the colour's price.
    wheels->SelectMaterial(*colour);
    EXPECT_EQ(wheels->unlockButton->PriceText(), std::to_string(colour->price.value));
    EXPECT_EQ(looks.back().rimColorId, colour->id);
    EXPECT_EQ(Car()->customization.rimColorId, stockRim);

    // Neither owned: both prices as money.
    wheels->SelectWheel(1);
    const Price sum = PurchaseLogic::SumAsMoney(Factory::Wheels::GetPrice(1), colour->price);
    EXPECT_EQ(wheels->unlockButton->PriceText(), std::to_string(sum.value));

    // Bought together: both owned and stored.
    Profile::EarnMoney(sum.value, "test", "0");
    Tap(wheels->unlockButton->button.Get());
    EXPECT_EQ(Car()->customization.wheelId, 1);
    EXPECT_EQ(Car()->customization.rimColorId, colour->id);
    EXPECT_TRUE(PurchaseLogic::Unlocked("ring", 0, 1).value);
    EXPECT_TRUE(PurchaseLogic::Unlocked("rim_color", 0, colour->id).value);

    // Next past the last wheel does nothing.
    const int count = static_cast<int>(Factory::Wheels::GetAll().size());
    for (int i = 0; i < count + 2; ++i) wheels->SelectWheel(1);
    EXPECT_EQ(wheels->cart.wheelId, count - 1);
    wheels->Back();
    EXPECT_EQ(looks.back(), Car()->customization);
}

TEST_F(MenuTest, UpgradesRaiseLevelsUpToTheTopAndChargeTheirPrices) {
    const int top = CarsConfig::MaxLevel();
    Car()->upgrades.brake = static_cast<std::uint8_t>(top - 1);
    auto* up = Open<State_Upgrades>();
    ASSERT_NE(up, nullptr);
    UiUpgradeTab* tab = up->upgradeTab.Get();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(up->window->ActiveSelf());

    // One below the top: still offered; without the money nothing changes.
    Tap(up->brakeButton->button.Get());
    EXPECT_TRUE(up->window->ActiveSelf());
    EXPECT_EQ(tab->Shown(), UpgradeKind::Brake);
    EXPECT_TRUE(Active(tab->upgradeButton.Get()));
    EXPECT_FALSE(up->brakeButton->HintShown());  // never for the last level below the top
    const int price = CarsConfig::Prices::GetBrake(0, top - 1);
    EXPECT_EQ(tab->upgradeButton->PriceText(), std::to_string(price));
    confirms.clear();
    const int money = Profile::Coins().value;
    if (money >= price) Profile::Reset();
    Tap(tab->upgradeButton->button.Get());
    EXPECT_EQ(confirms, std::vector<std::string>{"shop_not_enough"});
    EXPECT_EQ(Car()->upgrades.brake, top - 1);

    // Bought: the level rises, the car gets it at once, the tab shows the top-level text.
    Profile::EarnMoney(price, "test", "0");
    Tap(tab->upgradeButton->button.Get());
    EXPECT_EQ(Car()->upgrades.brake, top);
    EXPECT_EQ(upgradeLog.back().brake, top);
    EXPECT_EQ(Profile::Coins().value, 0);
    ASSERT_NE(tab->particle.Get(), nullptr);
    EXPECT_GT(tab->particle->Active(), 0u);  // the burst flies, and is gone a second later
    Run(1.2);
    EXPECT_EQ(tab->particle->Active(), 0u);
    EXPECT_FALSE(Active(tab->upgradeButton.Get()));
    const std::string desc = tab->desc->FormattedText();
    EXPECT_NE(desc.find(std::to_string(top + 1)), std::string::npos) << desc;

    // Nitro's first level also switches nitro on.
    Profile::EarnMoney(CarsConfig::Prices::GetNitros(0, 0), "test", "0");
    tab->DisplayNitors();
    Tap(tab->upgradeButton->button.Get());
    EXPECT_EQ(Car()->upgrades.nitros, 1);
    EXPECT_TRUE(Car()->upgrades.UseNitros());
    up->ShowTab(-1);
    EXPECT_FALSE(up->window->ActiveSelf());
}

TEST_F(MenuTest, DriveModesAreBoughtOnceAndSwitchedOnAndOff) {
    auto* up = Open<State_Upgrades>();
    ASSERT_NE(up, nullptr);
    up->ShowTab(1);
    UiUpgradeDriveMode* modes = up->driveMode.Get();
    ASSERT_NE(modes, nullptr);
    Profile::EarnGold(CarsConfig::Prices::GetArcade(0) + CarsConfig::Prices::GetDrift(0), "test", "0");
    const int gold = Profile::Gems().value;
    Tap(modes->arcadeMode->button.Get());
    EXPECT_EQ(Car()->upgrades.driveMode, CarOptions::Arcade);
    // Buying Drift while Arcade is chosen: Drift chosen, Arcade kept.
    Tap(modes->driftMode->button.Get());
    EXPECT_EQ(Car()->upgrades.driveMode, CarOptions::Drift);
    EXPECT_TRUE(HasAny(Car()->upgrades.options, CarOptions::Arcade));
    EXPECT_EQ(Profile::Gems().value,
              gold - CarsConfig::Prices::GetArcade(0) - CarsConfig::Prices::GetDrift(0));
    // Pressing the chosen mode switches to none and keeps it owned; no gold is spent.
    Tap(modes->driftMode->button.Get());
    EXPECT_EQ(Car()->upgrades.driveMode, CarOptions::None);
    EXPECT_TRUE(HasAny(Car()->upgrades.options, CarOptions::Drift));
    EXPECT_FALSE(modes->driftMode->CheckMarkShown());
    EXPECT_EQ(upgradeLog.back().driveMode, CarOptions::None);

    // The turbo: money, once; a second press changes nothing.
    Profile::EarnMoney(CarsConfig::Prices::GetTurbo(0), "test", "0");
    const int money = Profile::Coins().value;
    Tap(up->unlockTurbo->button.Get());
    EXPECT_TRUE(Car()->upgrades.UseTurbo());
    EXPECT_TRUE(up->unlockTurbo->CheckMarkShown());
    Tap(up->unlockTurbo->button.Get());
    EXPECT_EQ(Profile::Coins().value, money - CarsConfig::Prices::GetTurbo(0));
}

}  // namespace
}  // namespace game::test
