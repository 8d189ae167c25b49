/*
 * Each call goes straight to the static Radio facade and this class holds no state, so two
 * instances report the same ids.
 */
#include "game/session/RadioRoomChannel.h"

#include "framework/network/Radio.h"

namespace game {

int RadioRoomChannel::PlayerId() const {
    return Dorvek::Network::Radio::PlayerId();
}

int RadioRoomChannel::RoomId() const {
    return Dorvek::Network::Radio::RoomId();
}

void RadioRoomChannel::SendToOthers(const Dorvek::Network::BufferWriter& message) {
    Dorvek::Network::Radio::SendUnreliable(Dorvek::Network::Target::Other, message);
}

}  // namespace game
