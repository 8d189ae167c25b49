#pragma once
// State_Main: the home screen over the garage. The player browses the cars with next and previous,
// buys one that is not owned, and goes on to customization, upgrades, settings or the game selection.
// Browsing an unowned car shows its stock look and price but keeps the selected (owned) car for play.

#include "engine/scene/Handle.h"
#include "framework/GameState.h"
#include "framework/storage/Result.h"
#include "game/records/CarModel.h"

namespace engine {
class Button;
class Image;
class Node;
}  // namespace engine

namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class UiConditionalButton;
class UiUnlockButton;

class State_Main : public Dorvek::GameState {
  public:
    engine::Handle<engine::Node> mainPanel, unlockPanel;
    engine::Handle<UiUnlockButton> unlockButton;
    engine::Handle<UiConditionalButton> customButton;
    engine::Handle<engine::Button> settingsButton, profileButton, updateButton, gameButton, nextButton,
        prevButton;
    // A shortcut to the leagues, beside customization and upgrades.
    engine::Handle<engine::Button> leaguesButton;
    engine::Handle<engine::Image> settingsImage;
    // The name chip's label: the player's nickname, or the word for profile while there is none.
    engine::Handle<Dorvek::Localization::LocalTextUi> profileName;
    engine::Handle<engine::Node> updateNotif;
    int selectedCar = 0;

    // Shows car selectedCar + step; nothing past either end of the line-up.
    void NextCar(int step);
    // Asks whether to quit.
    void Back() override;
    // Whether some upgrade of `model` is below the top level and affordable with the money balance.
    static Dorvek::ResultBool& IsUpgradeAvailable(const CarModelPtr& model);
    // Customization needs a car that was upgraded a little: handling + brake + 2 × (the other three) > 7.
    static bool IsUpgradedEnough(const CarModel& model);

    void OnStart() override;
    // Leaving while an unowned car is on show (a currency chip's plus, the settings) puts the owned,
    // selected car back at once: the car played is always one the player owns.
    float PreClose() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> Run();
    void ShowOwnedPanel(bool owned);
    void Refresh();
    void ShowPlayerName();
};

}  // namespace game
