/*
 * Hands a player's car operations to the active PlaySession and decides whether an incoming car
 * description calls for a new car. Without a session, the helper logs the refused action and no
 * car changes.
 */
#include "game/session/Player.h"

#include "engine/core/Log.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {

namespace {
PlaySession* Session(const char* what) {
    PlaySession* session = PlaySession::Active();
    if (session == nullptr) engine::Log::Error(std::string("[Player] no play session: cannot ") + what);
    return session;
}
}  // namespace

bool Player::CreateCar(engine::Node* parent) {
    if (!carModel || carModel->id < 0) return false;
    PlaySession* session = Session("build a car");
    return session != nullptr && session->CreateCar(*this, parent);
}

void Player::DestroyCar() {
    if (PlaySession* session = Session("destroy a car")) session->DestroyCar(*this);
}

void Player::PerformModelToCar() {
    if (PlaySession* session = Session("apply a car model")) session->PerformModelToCar(*this);
}

bool Player::ValidateCar(int messageType) {
    if (!carModel || carModel->id < 0 || this == PlayInfo::player.get()) return false;
    PlaySession* session = Session("check a remote car");
    // True reports that the description applies to a remote player, not that a car exists;
    // CreateOtherCar returns nothing to check either.
    if (session == nullptr) return true;
    const int existing = session->CarId(*this);
    // An existing car 3 satisfies model 3; for model 5, or with no car (-1), a build is requested.
    if (existing >= 0 && existing == carModel->id) return true;
    session->CreateOtherCar(*this, messageType);
    return true;
}

}  // namespace game
