// Fuzzes the room payload dispatch's gate and readers: any bytes a peer sends as a payload go through
// RoomPayloads::Validate, and whatever it accepts is read exactly as the room logic and the car
// synchroniser read it. Nothing may crash or read past the payload; an accepted payload is consumed
// whole, and what it yields is usable: names valid UTF-8 of at most 64 bytes without control
// characters, finite statistics, motion that is finite, in range and a unit rotation, chat ids that
// exist.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/Log.h"
#include "framework/network/BufferError.h"
#include "framework/network/BufferReader.h"
#include "framework/storage/Utf8.h"
#include "game/online/RoomPayloadCheck.h"
#include "game/records/CarModel.h"
#include "game/records/PlayerStats.h"

namespace P = game::RoomPayloads;
using game::RadioMessageType;

namespace {

bool Chat(std::uint8_t category, std::uint8_t id) {
    return category < 8 && id < 10;
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetMinimumLevel(engine::LogLevel::Error);
        return true;
    }();
    (void)quiet;
    if (size > 235) return 0;  // the transport never hands up more
    const std::span<const std::uint8_t> payload(data, size);
    std::string why;
    P::Checks checks;
    checks.chatExists = &Chat;
    const auto type = P::Validate(payload, checks, why);
    if (!type) {
        Check(!why.empty());
        return 0;
    }
    Dorvek::Network::BufferReader r;
    r.Reset(payload);
    r.Advance(1);
    try {
        switch (*type) {
            case RadioMessageType::Welcome:
            case RadioMessageType::Meta: {
                const std::string name = P::ReadName(r);
                Check(Dorvek::Utf8::IsValid(name) && !name.empty() && name.size() <= 64);
                Check(P::NameProblem(name, P::Checks{}).empty());
                break;
            }
            case RadioMessageType::Stats: {
                game::PlayerStats stats;
                stats.ReadFromBuffer(r);
                Check(std::isfinite(stats.score));
                break;
            }
            case RadioMessageType::CarModel:
            case RadioMessageType::InGarage: {
                game::CarModel model;
                model.ReadFromBuffer(r);
                Check(P::CarModelProblem(model, P::Checks{}).empty());
                break;
            }
            case RadioMessageType::InPlaying: {
                const P::Motion m = P::ReadInPlaying(r);
                for (int i = 0; i < 3; ++i) {
                    Check(std::isfinite(m.position[i]) && std::fabs(m.position[i]) <= P::kMaxPosition + 0.1f);
                    Check(std::isfinite(m.velocity[i]) && std::fabs(m.velocity[i]) <= P::kMaxVelocity + 0.1f);
                }
                const float norm = std::sqrt(m.rotation.x * m.rotation.x + m.rotation.y * m.rotation.y +
                                             m.rotation.z * m.rotation.z + m.rotation.w * m.rotation.w);
                Check(norm > 0.89f && norm < 1.11f);
                break;
            }
            case RadioMessageType::ChatId: {
                const std::uint8_t category = r.ReadByte();
                const std::uint8_t id = r.ReadByte();
                Check(Chat(category, id));
                break;
            }
            case RadioMessageType::Null:
                Check(false);
        }
    } catch (const Dorvek::Network::BufferError&) {
        Check(false);  // accepted but unreadable
    }
    Check(r.Posision() == static_cast<int>(size));
    return 0;
}
