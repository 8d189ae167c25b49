#pragma once
// State_Upgrades: raises the five performance levels of the selected car (money), buys the turbo and
// exhaust-flame options (money) and the drive modes (gold). Every purchase goes straight into the
// car's model and onto the garage car.

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace game {

class UiUnlockToggle;
class UiUpgradeButton;
class UiUpgradeDriveMode;
class UiUpgradeTab;

class State_Upgrades : public Dorvek::GameState {
  public:
    engine::Handle<UiUpgradeButton> accelerationButton, maxSpeedButton, handlingButton, brakeButton,
        boostsButton, othersButton;
    engine::Handle<engine::Node> window;  // child 0: the upgrade tab, child 1: the options
    engine::Handle<engine::Button> closeWindow;
    engine::Handle<UiUpgradeTab> upgradeTab;
    engine::Handle<UiUnlockToggle> unlockTurbo, unlockBackfire;
    engine::Handle<UiUpgradeDriveMode> driveMode;

    void SetupUpgradeButtons();
    // Shows the window with child `index` only; any other index hides the window.
    void ShowTab(int index);

    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void SetupOptions();
};

}  // namespace game
