#pragma once
// Who a bot is to the room: a Persian name from our list with the bot mark, a car and paint from the
// catalogue, and a device identity of its own. Picked from the host's random source so two bots of
// one host rarely share a name.
//
// A worker's bots have stable identities: the bot in slot s of room r always logs in with the same
// device id, a keyed hash of (r, s) under the host's own secret key (the file "bots-identity.key" in
// its data folder, made at first start, owner-only). A worker that replaces a killed one logs in as
// the same bots, so the server hands it their sessions and seats at once instead of holding them for
// the session timeout; nobody without the key can log in as a bot.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "game/records/CarModel.h"
#include "server/common/Protocol.h"

namespace game::bots {

// Ends every bot's name, so the name plate over its car tells players it is a bot.
inline constexpr std::string_view kBotMark = " \xE2\x80\xA2";  // " •"

struct BotIdentity {
    std::string name;
    CarModel car;
    std::array<std::uint8_t, dorvek::protocol::kDeviceIdSize> device{};
    int slot = -1;  // in its room's worker; -1: an identity of chance
};

using BotDevice = std::array<std::uint8_t, dorvek::protocol::kDeviceIdSize>;

// The host's identity key from `folder`, made (random, owner-only) when missing; nothing when it can
// be neither read nor made (logged).
std::optional<std::string> LoadBotIdentityKey(const std::filesystem::path& folder);
// The device id of slot `slot` of room `room` under `key`: 32 lower-case hexadecimal digits.
BotDevice BotDeviceId(const std::string& key, int room, int slot);

// Persian given names the bots take (without the mark).
const std::array<std::string_view, 20>& BotNames();
bool IsBotName(std::string_view name);

BotIdentity MakeBotIdentity(std::mt19937& random);
// The identity of slot `slot` of room `room`: its device id under `key`, and a name, car and paint
// drawn from a source seeded by that id, so the slot looks the same after a restart. `avoid` tells
// names already taken in the room (tried again while the list lasts).
BotIdentity MakeSlotIdentity(const std::string& key, int room, int slot,
                             const std::function<bool(const std::string&)>& avoid);

}  // namespace game::bots
