#pragma once
// The game's one subscriber to each remote player's payloads. Every payload is judged once by the
// RoomInbox (a drop is one log line); what passes goes to the room logic's handler and then, for the
// driving payloads (InPlaying, InGarage), to the synchroniser (RadioCar_Other) of the car the player
// had when the payload arrived: a car the handler builds for it receives payloads from the next one
// on, after its own start. Nothing else reads a remote player's bytes.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Event.h"
#include "game/online/RoomInbox.h"
#include "game/session/Player.h"

namespace Dorvek::Network {
class NetPlayer;
}

namespace game {

class RoomPayloadRouter {
  public:
    using Handler = std::function<void(const PlayerPtr&, RadioMessageType, Dorvek::Network::BufferReader&)>;

    // `logName` as RoomInbox's; `handler` may be empty (only the cars hear then).
    RoomPayloadRouter(std::string logName, Handler handler);
    ~RoomPayloadRouter();
    RoomPayloadRouter(const RoomPayloadRouter&) = delete;
    RoomPayloadRouter& operator=(const RoomPayloadRouter&) = delete;

    // Subscribes once to the payloads of `player`'s NetPlayer.
    void Open(const PlayerPtr& player);
    void Close(const Dorvek::Network::NetPlayer& net);
    void CloseAll();
    int Dropped() const { return inbox_.Dropped(); }

  private:
    struct Subscription {
        std::weak_ptr<Dorvek::Network::NetPlayer> net;
        engine::EventToken token = 0;
    };

    void Received(const PlayerPtr& player, const std::uint8_t* bytes, std::uint8_t size);

    RoomInbox inbox_;
    Handler handler_;
    std::unordered_map<const Dorvek::Network::NetPlayer*, Subscription> subscriptions_;
};

}  // namespace game
