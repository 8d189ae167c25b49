#pragma once
// The byte forms of the payloads players send each other in a room, and the one check every received
// payload passes before anything reads it: its type must be known, its length exact (or, for names,
// within the limits), and each field in range: names valid UTF-8 of at most kMaxNameBytes without
// control characters or bad words, car models naming a car, wheel and levels that exist, chat lines
// that exist, positions, rotations and velocities that a real car can produce. A payload that fails is
// dropped with one logged line naming the sender and the reason; nothing a peer sends can throw past
// this point or feed a car a value the physics cannot take.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/online/RadioMessageType.h"

namespace Dorvek::Network {
class BufferWriter;
class BufferReader;
}  // namespace Dorvek::Network

namespace game {

class CarModel;
class PlayerMeta;
class PlayerStats;

namespace RoomPayloads {

// Quantisation precisions of the motion payload: positions within +-1000 m, rotation components
// within +-1, velocities within +-400 m/s.
inline constexpr float precisionPosition = 32.767f;
inline constexpr float precisionRotaion = 3276.7f;
inline constexpr float precisionVeocity = 81.9175f;
inline constexpr float kMaxPosition = 1000.0f;
inline constexpr float kMaxVelocity = 400.0f;

inline constexpr int kInPlayingSize = 23;
inline constexpr int kCarModelSize = 19;  // type byte + the 18-byte car model
inline constexpr int kStatsSize = 6;      // type byte + mission byte + score float
inline constexpr int kChatIdSize = 3;
inline constexpr int kMaxNameBytes = 64;

// Bits of the inputs byte of InPlaying.
enum RadioCarInputs : std::uint8_t {
    Throttle = 1,
    Brake = 2,
    Handbrake = 4,
    Boost = 8,
    Steer_Left = 16,
    Steer_Right = 32,
    Direction_Forward = 64,
    Direction_Backward = 128,
};

// What InPlaying carries.
struct Motion {
    std::uint8_t inputs = 0;
    std::uint8_t clutch = 0;  // clutch x 255, rounded half to even
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};
};

// The sender's driving inputs as flags (each above 0.01 counts; steering by its sign beyond 0.01).
std::uint8_t InputFlags(float throttle, float brake, float handbrake, float boost, float steer,
                        int movingDirection);
std::uint8_t ClutchByte(float clutch);

// Writers: reset `w`, then the type byte and the body. False (and `w` left empty) when our own value
// cannot be represented (a position beyond +-1000 m would wrap on the wire).
void WriteMeta(Dorvek::Network::BufferWriter& w, RadioMessageType type, const PlayerMeta& meta);
void WriteStats(Dorvek::Network::BufferWriter& w, const PlayerStats& stats);
void WriteCarModel(Dorvek::Network::BufferWriter& w, RadioMessageType type, const CarModel& model);
bool WriteInPlaying(Dorvek::Network::BufferWriter& w, const Motion& motion);
void WriteChat(Dorvek::Network::BufferWriter& w, std::uint8_t category, std::uint8_t id);

// The received payload's type when the whole payload is valid; otherwise nothing, with `why` set.
// Chat lines are checked with `chatExists` (the localized table).
struct Checks {
    bool (*chatExists)(std::uint8_t category, std::uint8_t id) = nullptr;
};
std::optional<RadioMessageType> Validate(std::span<const std::uint8_t> payload, const Checks& checks,
                                         std::string& why);

// Readers of a payload that passed Validate; the reader stands after the type byte.
std::string ReadName(Dorvek::Network::BufferReader& r);
Motion ReadInPlaying(Dorvek::Network::BufferReader& r);

// Why a name is refused ("" when it is fine): used for received names and before sending ours.
std::string NameProblem(std::string_view name);
// Why a car model is refused ("" when fine); id -1 means "no car yet" and is allowed.
std::string CarModelProblem(const CarModel& model);

}  // namespace RoomPayloads
}  // namespace game
