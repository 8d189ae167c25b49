#pragma once
// Who a bot is to the room: a Persian name from our list with the bot mark, a car and paint from the
// catalogue, and a device identity of its own. Picked from the host's random source so two bots of
// one host rarely share a name.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "game/cars/CarModel.h"
#include "server/common/Protocol.h"

namespace game::bots {

// Ends every bot's name, so the name plate over its car tells players it is a bot.
inline constexpr std::string_view kBotMark = " \xE2\x80\xA2";  // " •"

struct BotIdentity {
    std::string name;
    CarModel car;
    std::array<std::uint8_t, dorvek::protocol::kDeviceIdSize> device{};
};

// Persian given names the bots take (without the mark).
const std::array<std::string_view, 20>& BotNames();
bool IsBotName(std::string_view name);

BotIdentity MakeBotIdentity(std::mt19937& random);

}  // namespace game::bots
