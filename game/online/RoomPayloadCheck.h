#pragma once
// The check every payload a peer sends passes before anything reads it, and the readers of what it
// accepts: its type must be known, its length exact (names: within the limits), and each field in
// range: names valid UTF-8 of at most kMaxNameCharacters without control characters or bad words, car
// models naming a car, wheel and levels that exist, chat lines that exist, positions, rotations and
// velocities that a real car can produce. A payload that fails is dropped by the caller with the
// reason given here; nothing a peer sends can throw past this point or feed a car a value the
// physics cannot take. The catalogue, the chat table and the bad-words filter come in through Checks
// (RoomPayloads::GameChecks gives the game's), so this part depends on nothing but the byte forms.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/online/RadioMessageType.h"
#include "server/common/Protocol.h"

namespace Dorvek::Network {
class BufferReader;
}

namespace game {

class CarModel;

}  // namespace game

namespace game::RoomPayloads {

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
// Characters, as the nickname popup and the web server count them; the length byte holds the bytes.
inline constexpr int kMaxNameCharacters = dorvek::protocol::kMaxNicknameLength;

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

// What the check asks the game. An absent chat table accepts no chat line; absent catalogue
// functions accept any car and wheel id and any level; an absent filter finds no bad word.
struct Checks {
    bool (*chatExists)(std::uint8_t category, std::uint8_t id) = nullptr;
    bool (*carExists)(int id) = nullptr;
    bool (*wheelExists)(int id) = nullptr;
    int (*maxLevel)() = nullptr;
    bool (*hasBadWord)(std::string_view text) = nullptr;
};

// The received payload's type when the whole payload is valid; otherwise nothing, with `why` set.
std::optional<RadioMessageType> Validate(std::span<const std::uint8_t> payload, const Checks& checks,
                                         std::string& why);

// Readers of a payload that passed Validate; the reader stands after the type byte.
std::string ReadName(Dorvek::Network::BufferReader& r);
Motion ReadInPlaying(Dorvek::Network::BufferReader& r);

// Why a name is refused ("" when it is fine): used for received names and before sending ours.
std::string NameProblem(std::string_view name, const Checks& checks);
// Why a car model is refused ("" when fine); id -1 means "no car yet" and is allowed.
std::string CarModelProblem(const CarModel& model, const Checks& checks);

}  // namespace game::RoomPayloads
