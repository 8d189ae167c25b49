#pragma once
// RadioChatLogic: canned chat. A line is a localized text "chat_{category}_{id}"; only the two bytes
// travel. Id 0 of a category is its title, category 0 id 0 the greeting sent to newcomers.

#include <cstdint>
#include <string>

#include "framework/network/NetworkTypes.h"

namespace Dorvek::Network {
class BufferReader;
}

namespace game {

class Player;

class RadioChatLogic {
  public:
    static std::string Key(std::uint8_t category, std::uint8_t id);
    static bool ChatExist(std::uint8_t category, std::uint8_t id);
    static std::string GetMessage(std::uint8_t category, std::uint8_t id);
    // The ChatId payload, reliably through the local player: Other for chosen lines, Player with
    // `targetId` for the greeting.
    static void Send(Dorvek::Network::Target target, std::uint8_t category, std::uint8_t id,
                     std::int8_t targetId = -1);
    // A received ChatId payload; the reader stands after the type byte. Shown in every chat log with
    // the sender's name unless the line does not exist.
    static void ReceivedMessage(const Player& player, Dorvek::Network::BufferReader& reader);
};

}  // namespace game
