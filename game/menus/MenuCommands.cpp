// Console commands for walking the menus from the console or a scripted session:
//   garage camera NAME   blends the garage camera to the viewpoint NAME ("MainMenu", "Wheels", ...)
//   car select ID        shows car ID: on the main menu as its next and previous buttons would (an
//                        unowned car shows its price), elsewhere selects it when it is owned
//   profile earn CURRENCY AMOUNT   adds gold, money or keys (place "console"), for trying purchases

#include <string>

#include "engine/core/Log.h"
#include "framework/GameManager.h"
#include "framework/console/ConsoleCommands.h"
#include "game/cars/Factory.h"
#include "game/garage/Garage.h"
#include "game/menus/State_Main.h"
#include "game/profile/Profile.h"
#include "game/profile/ResourceCounters.h"

namespace game {
namespace {

void GarageCameraCommand(std::string name) {
    Garage::SetCamera(name);
    if (Garage::CameraName() == name) engine::Log::Info("[Garage] camera " + name);
}
DORVEK_CONSOLE_COMMAND(GarageCameraCommand, "garage", "camera", "", "name");

void CarSelectCommand(int id) {
    if (!Factory::Cars::Exist(id)) {
        engine::Log::Error("[Garage] car select: there is no car " + std::to_string(id));
        return;
    }
    if (auto* main = dynamic_cast<State_Main*>(Dorvek::GameManager::CurrentState())) {
        main->NextCar(id - main->selectedCar);
        return;
    }
    if (!Profile::Car::Exist(id).value) {
        engine::Log::Error("[Garage] car select: car " + std::to_string(id) + " is not owned");
        return;
    }
    Profile::Car::SetSelected(id);
    Garage::SelectCar(Profile::Car::Current());
}
DORVEK_CONSOLE_COMMAND(CarSelectCommand, "car", "select", "", "id");

void ProfileEarnCommand(std::string currency, int amount) {
    if (amount <= 0) {
        engine::Log::Error("[Profile] profile earn: the amount must be positive");
        return;
    }
    if (currency == "gold") {
        Profile::EarnGold(amount, "console", "0");
    } else if (currency == "money") {
        Profile::EarnMoney(amount, "console", "0");
    } else if (currency == "keys") {
        Profile::EarnKeys(amount, "console", "0");
    } else {
        engine::Log::Error("[Profile] profile earn: the currency is gold, money or keys, not \"" + currency +
                           "\"");
        return;
    }
    ResourceCounters::SetAll(PriceCurrency::Gold, Profile::Gems().value);
    ResourceCounters::SetAll(PriceCurrency::Money, Profile::Coins().value);
    ResourceCounters::SetAll(PriceCurrency::Key, Profile::Keys().value);
}
DORVEK_CONSOLE_COMMAND(ProfileEarnCommand, "profile", "earn", "", "currency", "amount");

}  // namespace
}  // namespace game
