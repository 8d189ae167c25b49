#pragma once
// The room channel of a running game: the realtime facade's ids and its unreliable send to the
// other players. Outside a room the ids read -1 and the facade drops the send.

#include "game/session/IRoomChannel.h"

namespace game {

class RadioRoomChannel : public IRoomChannel {
  public:
    int PlayerId() const override;
    int RoomId() const override;
    void SendToOthers(const Dorvek::Network::BufferWriter& message) override;
};

}  // namespace game
