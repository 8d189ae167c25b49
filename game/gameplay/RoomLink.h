#pragma once
// What the play session needs from the realtime room and the server clock, as replaceable functions.
// The room logic wires them to the realtime facade and the timers at start-up; until then (and in
// tests) the defaults describe a device that is in no room: player id -1, room -1, the device clock,
// and Stats messages that go nowhere.

#include <cstdint>
#include <functional>

namespace Dorvek::Network {
class BufferWriter;
}

namespace game {

struct RoomLink {
    // The local realtime player index (-1 outside a room).
    static std::function<int()> playerId;
    // The realtime room id (-1 outside a room).
    static std::function<int()> roomId;
    // The server clock in whole Unix seconds.
    static std::function<std::int64_t()> serverSeconds;
    // Sends the first Length() bytes of `message` unreliably to the other players of the room.
    static std::function<void(const Dorvek::Network::BufferWriter& message)> sendToOthers;

    static void ResetForTests();
};

}  // namespace game
