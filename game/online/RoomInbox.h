#pragma once
// Where every payload a peer of the room sends comes in, in the game and in each bot alike, so it is
// judged once: the sender must be another seat of our room, and the payload must pass
// RoomPayloads::Validate with the game's checks. What fails is dropped with one log line naming the
// sender and the reason ("{logName} Dropped a payload from player 4: InPlaying of 3 bytes instead of
// 23") and counted; what passes comes out as its type, with Body() standing after the type byte.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "framework/network/BufferReader.h"
#include "game/online/RadioMessageType.h"

namespace game {

class RoomInbox {
  public:
    // `logName` starts each drop line: "[RadioLogic]", or a bot's "[Bots] {name}".
    explicit RoomInbox(std::string logName) : logName_(std::move(logName)) {}

    // `ourSeat` is our index in the room (-1 while it is not known).
    std::optional<RadioMessageType> Accept(int sender, int ourSeat, std::span<const std::uint8_t> payload);
    // The accepted payload after its type byte, until the next Accept.
    Dorvek::Network::BufferReader& Body() { return body_; }
    int Dropped() const { return dropped_; }

  private:
    void Drop(int sender, const std::string& why);

    std::string logName_;
    Dorvek::Network::BufferReader body_;
    std::string why_;
    int dropped_ = 0;
};

}  // namespace game
