/*
 * Holds one seat's identity and activity and passes its payloads between Radio and the game. Radio
 * calls SetId when it fills the seat and CallReceived for each payload, while sending depends on
 * the isOther_ flag that SetId derives.
 */
#include "framework/network/NetPlayer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Time.h"
#include "framework/network/Radio.h"

namespace Dorvek::Network {

NetPlayer::NetPlayer() {
    onReceived_.Add([](const std::uint8_t*, std::uint8_t) {});
}

void NetPlayer::SetId(std::int8_t id) {
    id_ = id;
    // Compared once, here: when the local index changes, the flags stay as they are until SetId is
    // called again.
    isMine_ = id == Radio::PlayerId();
    isOther_ = !isMine_;
}

float NetPlayer::Update(float activeTimeout) {
    const float silent = static_cast<float>(engine::Time::GameTime() - lastActiveTime);
    isActive_ = silent < activeTimeout;
    return silent;
}

void NetPlayer::CallReceived(BufferReader& buffer, std::uint8_t dataSize) {
    lastActiveTime = engine::Time::GameTime();
    const auto source = buffer.Bytes();
    // Within the reader's array, as the reader itself would allow; never past it.
    const std::size_t start =
        std::min<std::size_t>(static_cast<std::size_t>(buffer.Posision()), source.size());
    // A dataSize of 8 at position 10 of a 14-byte source gives size 4; the reader advances by 4
    // and handlers are told 4.
    const std::size_t size = std::min<std::size_t>(dataSize, source.size() - start);
    if (size > 0) std::memcpy(bytes_.data(), source.data() + start, size);
    buffer.Advance(static_cast<int>(size));
    onReceived_.Invoke(bytes_.data(), static_cast<std::uint8_t>(size));
}

void NetPlayer::SendUnreliable(Target target, const BufferWriter& data, std::int8_t otherId) {
    if (isOther_) return;
    Radio::SendUnreliable(target, data, otherId);
}

void NetPlayer::SendReliable(Target target, const BufferWriter& data, std::int8_t otherId) {
    if (isOther_) return;
    Radio::SendReliable(target, data, otherId);
}

std::string NetPlayer::ToString() const {
    auto b = [](bool v) { return v ? std::string("True") : std::string("False"); };
    return "Id:" + std::to_string(id_) + " IsActive:" + b(isActive_) + " IsMine:" + b(isMine_);
}

}  // namespace Dorvek::Network
