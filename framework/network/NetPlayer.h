#pragma once
// NetPlayer: one player slot of the realtime room, the local player's or a remote one's. Remote
// players receive their payloads through OnReceived; only the local player sends (through Radio).
// Objects are shared: Radio's table holds them and the game keeps them in its own player records.

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Event.h"
#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/NetworkTypes.h"

namespace Dorvek::Network {

// One call per received payload; raising it allocates nothing.
using PayloadEvent = engine::Event<const std::uint8_t*, std::uint8_t>;

class NetPlayer {
  public:
    NetPlayer();

    std::int8_t Id() const { return id_; }
    bool IsMine() const { return isMine_; }
    bool IsOther() const { return isOther_; }
    bool IsActive() const { return isActive_; }

    // Payload handlers: (bytes, size). The array is this player's and is reused for every message,
    // so handlers read it at once and never keep it.
    PayloadEvent& OnReceived() { return onReceived_; }

    // Index in the room; IsMine when it is Radio's own index.
    void SetId(std::int8_t id);
    // Sets IsActive from the time-out and returns the game seconds since the last message.
    float Update(float activeTimeout);
    // Copies `dataSize` bytes from the reader's position into this player's array, moves the reader
    // past them and raises OnReceived.
    void CallReceived(BufferReader& buffer, std::uint8_t dataSize);
    // Only a player that is not IsOther sends; for remote players these do nothing.
    void SendUnreliable(Target target, const BufferWriter& data, std::int8_t otherId);
    void SendReliable(Target target, const BufferWriter& data, std::int8_t otherId);
    std::string ToString() const;

    // Game time (scaled seconds, still while paused) of the last message from this player.
    double lastActiveTime = 0;

  private:
    friend class Radio;
    std::int8_t id_ = -1;
    bool isMine_ = true;
    bool isOther_ = false;
    bool isActive_ = true;
    PayloadEvent onReceived_;
    std::array<std::uint8_t, dorvek::protocol::kMaxDatagramSize> bytes_{};
};

}  // namespace Dorvek::Network
