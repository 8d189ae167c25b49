/*
 * Ties each remote player's received-bytes event to one shared inbox, handler and car. Open puts a
 * callback on the player's NetPlayer and keeps its token; Close and CloseAll use that token to
 * take it off again. Each payload then runs through Received, where the inbox's verdict comes
 * first, the handler second and the car last.
 */
#include "game/online/RoomPayloadRouter.h"

#include <span>

#include "engine/scene/Handle.h"
#include "framework/network/NetPlayer.h"
#include "framework/network/Radio.h"
#include "game/online/RadioCar_Other.h"

namespace game {

using Dorvek::Network::NetPlayer;

RoomPayloadRouter::RoomPayloadRouter(std::string logName, Handler handler)
    : inbox_(std::move(logName)), handler_(std::move(handler)) {}

RoomPayloadRouter::~RoomPayloadRouter() {
    // The callbacks hold a raw pointer to this router, so they must be gone before it is.
    CloseAll();
}

void RoomPayloadRouter::Open(const PlayerPtr& player) {
    if (!player || !player->net || subscriptions_.contains(player->net.get())) return;
    // Weak, because the player owns the NetPlayer whose event stores this callback; a strong
    // pointer would close a cycle and keep both alive.
    std::weak_ptr<Player> weak = player;
    const engine::EventToken token =
        player->net->OnReceived().Add([this, weak](const std::uint8_t* bytes, std::uint8_t size) {
            if (PlayerPtr p = weak.lock()) Received(p, bytes, size);
        });
    subscriptions_[player->net.get()] = {player->net, token};
}

void RoomPayloadRouter::Close(const NetPlayer& net) {
    auto it = subscriptions_.find(&net);
    if (it == subscriptions_.end()) return;
    // A NetPlayer that is already gone took its event with it, so just the map entry remains to
    // erase.
    if (auto live = it->second.net.lock()) live->OnReceived().Remove(it->second.token);
    subscriptions_.erase(it);
}

void RoomPayloadRouter::CloseAll() {
    for (auto& [net, subscription] : subscriptions_)
        if (auto live = subscription.net.lock()) live->OnReceived().Remove(subscription.token);
    subscriptions_.clear();
}

void RoomPayloadRouter::Received(const PlayerPtr& player, const std::uint8_t* bytes, std::uint8_t size) {
    const std::span<const std::uint8_t> payload(bytes, size);
    const int sender = player->net ? player->net->Id() : -1;
    const auto type = inbox_.Accept(sender, Dorvek::Network::Radio::PlayerId(), payload);
    if (!type) return;
    const bool driving = *type == RadioMessageType::InPlaying || *type == RadioMessageType::InGarage;
    // Stays empty for other payload types, which skips the last step.
    engine::Handle<RadioCar_Other> car;
    if (driving)
        if (auto* other = dynamic_cast<RadioCar_Other*>(RadioCar::Of(*player))) car = engine::HandleOf(other);
    Dorvek::Network::BufferReader& body = inbox_.Body();
    if (handler_) handler_(player, *type, body);
    // The handler may have destroyed that car (an InGarage for a driving copy) or read the body.
    if (RadioCar_Other* other = car.Get()) {
        // Rewinds to just past the type byte, wherever the handler left the shared reader.
        body.Reset(payload).Advance(1);
        other->OnReceived(*type, body);
    }
}

}  // namespace game
