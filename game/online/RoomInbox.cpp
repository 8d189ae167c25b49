/*
 * Judges a payload by its sender's seat first and its content second, and moves the reader onto
 * the body only once both pass.
 */
#include "game/online/RoomInbox.h"

#include "engine/core/Log.h"
#include "game/online/RoomPayloads.h"
#include "server/common/Protocol.h"

namespace game {

void RoomInbox::Drop(int sender, const std::string& why) {
    ++dropped_;
    engine::Log::Warning(logName_ + " Dropped a payload from player " + std::to_string(sender) + ": " + why);
}

std::optional<RadioMessageType> RoomInbox::Accept(int sender, int ourSeat,
                                                  std::span<const std::uint8_t> payload) {
    if (sender < 0 || sender >= dorvek::protocol::kMaxPlayersPerRoom) {
        Drop(sender, "no seat of the room");
        return std::nullopt;
    }
    // An unknown seat of our own (-1) matches nobody here, since negative senders were dropped
    // above.
    if (sender == ourSeat) {
        Drop(sender, "our own seat");
        return std::nullopt;
    }
    const auto type = RoomPayloads::Validate(payload, RoomPayloads::GameChecks(), why_);
    if (!type) {
        Drop(sender, why_);
        return std::nullopt;
    }
    // After a drop Body() is not moved to the refused payload, so read it only when a type came
    // back.
    body_.Reset(payload);
    body_.Advance(1);
    return type;
}

}  // namespace game
