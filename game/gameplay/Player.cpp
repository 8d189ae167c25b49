/*
 * Forwards a player's car work to the functions installed in PlayerCars; while one is missing,
 * creating reports false and destroying or performing does nothing.
 */
#include "game/gameplay/Player.h"

#include "game/gameplay/PlayInfo.h"

namespace game {

std::function<bool(Player&, engine::Node*)> PlayerCars::create;
std::function<void(Player&)> PlayerCars::destroy;
std::function<void(Player&)> PlayerCars::perform;
std::function<int(const Player&)> PlayerCars::carId;
std::function<void(Player&, int)> PlayerCars::build;

void PlayerCars::ResetForTests() {
    create = nullptr;
    destroy = nullptr;
    perform = nullptr;
    carId = nullptr;
    build = nullptr;
}

bool Player::CreateCar(engine::Node* parent) {
    if (!carModel || carModel->id < 0) return false;
    DestroyCar();
    return PlayerCars::create ? PlayerCars::create(*this, parent) : false;
}

void Player::DestroyCar() {
    if (PlayerCars::destroy) PlayerCars::destroy(*this);
}

void Player::PerformModelToCar() {
    if (PlayerCars::perform) PlayerCars::perform(*this);
}

bool Player::ValidateCar(int messageType) {
    if (!carModel || carModel->id < 0 || this == PlayInfo::player.get()) return false;
    // Without a carId function the answer is -1, which no valid model matches. A car with id 7 and
    // a model with id 7 skips the build; a model with id 8 asks for a new car.
    const int existing = PlayerCars::carId ? PlayerCars::carId(*this) : -1;
    if (existing >= 0 && existing == carModel->id) return true;
    if ((messageType == InPlaying || messageType == InGarage) && PlayerCars::build) {
        PlayerCars::build(*this, messageType);
    }
    // Also reached when nothing was built, for instance with another message type.
    return true;
}

}  // namespace game
