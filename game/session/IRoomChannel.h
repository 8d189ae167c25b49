#pragma once
// The realtime room as the play session sees it: who we are, which room, and the unreliable send
// to the others. The session's default reads and sends through the realtime facade
// (RadioRoomChannel); tests plug in their own.

namespace Dorvek::Network {
class BufferWriter;
}

namespace game {

class IRoomChannel {
  public:
    virtual ~IRoomChannel() = default;
    // The local realtime player index (-1 outside a room).
    virtual int PlayerId() const = 0;
    // The realtime room id (-1 outside a room).
    virtual int RoomId() const = 0;
    // Sends the first Length() bytes of `message` unreliably to the other players of the room.
    virtual void SendToOthers(const Dorvek::Network::BufferWriter& message) = 0;
};

}  // namespace game
