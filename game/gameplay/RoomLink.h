#pragma once
// What the play session needs from the realtime room and the server clock, as replaceable functions.
// By default they read the realtime facade (player and room ids, -1 outside a room; unreliable sends
// to the other players) and the server-synced clock of the timers; tests and tools replace them.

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
