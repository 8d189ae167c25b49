#pragma once
// The bot world's room channel for its play session: the room's id (the mission schedule runs by it)
// and a send that goes nowhere. The world's own player is the host itself, which has no seat in the
// room, so what the mission clock would send for it has nobody to speak for; every bot sends its own
// scores through its own session (BotClient).

#include "game/session/IRoomChannel.h"

namespace game::bots {

class BotRoomChannel : public IRoomChannel {
  public:
    explicit BotRoomChannel(int room) : room_(room) {}
    int PlayerId() const override { return -1; }
    int RoomId() const override { return room_; }
    void SendToOthers(const Dorvek::Network::BufferWriter&) override {}

  private:
    int room_;
};

}  // namespace game::bots
