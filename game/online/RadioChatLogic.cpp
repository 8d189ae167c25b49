/*
 * Sends and shows canned chat lines, of which only a category and an id cross the network. Send
 * writes the two bytes and hands them to the local network player; ReceivedMessage reads them in
 * the same order, looks up the text in the receiver's own localization and passes it on with the
 * sender's name.
 */
#include "game/online/RadioChatLogic.h"

#include "framework/localization/LocalKit.h"
#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/NetPlayer.h"
#include "framework/network/Radio.h"
#include "game/online/RoomPayloads.h"
#include "game/online/UiChatLog.h"
#include "game/session/Player.h"

namespace game {

namespace {
// One buffer serves all chat sends, so a payload must be sent before the next is written.
Dorvek::Network::BufferWriter& Writer() {
    static Dorvek::Network::BufferWriter writer(256);
    return writer;
}
}  // namespace

// Both sides must build the same key: category 2, id 5 gives "chat_2_5". to_string prints the
// bytes as numbers, not characters.
std::string RadioChatLogic::Key(std::uint8_t category, std::uint8_t id) {
    return "chat_" + std::to_string(category) + "_" + std::to_string(id);
}

bool RadioChatLogic::ChatExist(std::uint8_t category, std::uint8_t id) {
    return Dorvek::Localization::LocalKit::Exist(Key(category, id));
}

std::string RadioChatLogic::GetMessage(std::uint8_t category, std::uint8_t id) {
    return Dorvek::Localization::LocalKit::Get(Key(category, id));
}

void RadioChatLogic::Send(Dorvek::Network::Target target, std::uint8_t category, std::uint8_t id,
                          std::int8_t targetId) {
    RoomPayloads::WriteChat(Writer(), category, id);
    Dorvek::Network::Radio::Player().SendReliable(target, Writer(), targetId);
}

void RadioChatLogic::ReceivedMessage(const Player& player, Dorvek::Network::BufferReader& reader) {
    const std::uint8_t category = reader.ReadByte();
    const std::uint8_t id = reader.ReadByte();
    const std::string text = GetMessage(category, id);
    // An undefined key comes back as itself ("chat_..."): such a line is never shown.
    if (text.empty() || text[0] == 'c') return;
    UiChatLog::ReceivedChat(player.meta.Name(), text);
}

}  // namespace game
