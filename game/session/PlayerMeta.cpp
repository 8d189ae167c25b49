/*
 * Sends a player's name as a single string and reads it back, generating a name when none is set.
 */
#include "game/session/PlayerMeta.h"

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "game/session/PlaySession.h"

namespace game {

std::string PlayerMeta::Name() const {
    if (!name.empty()) return name;
    const PlaySession* session = PlaySession::Active();
    // Id 4 gives "player_4"; without a session it is "player_-1".
    return "player_" + std::to_string(session != nullptr ? session->PlayerId() : -1);
}

void PlayerMeta::WriteToBuffer(Dorvek::Network::BufferWriter& writer) const {
    // Sending the resolved name means the receiver stores the fallback instead of deriving one
    // from its own id.
    writer.AppendString(Name());
}

void PlayerMeta::ReadFromBuffer(Dorvek::Network::BufferReader& reader) {
    name = reader.ReadString();
}

}  // namespace game
