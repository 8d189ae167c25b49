/*
 * Makes up who a bot is (name, car, paint and device id), either by chance or tied to a slot of a
 * room. For a slot, the host's key is loaded or made once, BotDeviceId hashes room and slot under
 * it, and that id seeds the generator which MakeSlotIdentity hands to MakeBotIdentity. The result
 * therefore repeats only while the name list, the catalogue and the order of the draws stay the
 * same.
 */
#include "game/bots/BotIdentity.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/hmac.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "game/cars/Factory.h"

namespace game::bots {

namespace {
constexpr char kHex[] = "0123456789abcdef";
constexpr std::size_t kKeyBytes = 32;
}  // namespace

const std::array<std::string_view, 20>& BotNames() {
    static const std::array<std::string_view, 20> names{
        "آرش",   "داریوش", "کوروش", "سهراب", "رستم", "شیرین", "مهسا", "نیلوفر", "بهرام", "پریسا",
        "فرهاد", "لیلا",   "سیاوش", "رویا",  "کاوه", "ترانه", "بابک", "مریم",   "نادر",  "ژاله",
    };
    return names;
}

bool IsBotName(std::string_view name) {
    // The length is checked first: for a name shorter than the mark the subtraction would wrap
    // round and substr would throw.
    return name.size() >= kBotMark.size() && name.substr(name.size() - kBotMark.size()) == kBotMark;
}

BotIdentity MakeBotIdentity(std::mt19937& random) {
    BotIdentity who;
    const auto& names = BotNames();
    who.name = std::string(names[random() % names.size()]) + std::string(kBotMark);

    const int cars = static_cast<int>(Factory::Cars::GetAll().size());
    // Guards the modulo below against a zero divisor; without a catalogue the bot keeps a default
    // CarModel.
    if (cars > 0) {
        const int id = static_cast<int>(random() % static_cast<unsigned>(cars));
        who.car = *Factory::Cars::CreatBaseModel(id);
        // A paint of the catalogue instead of the factory one, so a room of bots is not all alike.
        const auto paints = Factory::Materials::GetAllInfos([](const Factory::Materials::Info& info) {
            using Type = Factory::Materials::Type;
            return info.type == Type::Solid || info.type == Type::Metallic || info.type == Type::Satin;
        });
        // With no paint of these types the car keeps the one it was created with.
        if (!paints.empty()) who.car.customization.bodyMaterialId = paints[random() % paints.size()].id;
    } else {
        engine::Log::Error("[Bots] The car catalogue is empty: bots go without a car");
    }

    // 32 printable bytes, like a phone's identifier; a fresh one for every bot the host starts.
    for (auto& b : who.device) b = static_cast<std::uint8_t>(kHex[random() % 16]);
    return who;
}

std::optional<std::string> LoadBotIdentityKey(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "bots-identity.key";
    // Text after the 64 digits, such as a line end, is cut off. A shorter file is not replaced:
    // the link below finds the name taken, the second read is short as well, and the caller gets
    // nothing.
    if (auto text = engine::Files::Read(path); text && text->size() >= 2 * kKeyBytes)
        return text->substr(0, 2 * kKeyBytes);
    // Made once: a random key in hexadecimal, written owner-only and crash-safely.
    unsigned char bytes[kKeyBytes];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        engine::Log::Error("[Bots] No random source for the bots' identity key");
        return std::nullopt;
    }
    std::string key;
    for (unsigned char b : bytes) {
        key += kHex[b >> 4];
        key += kHex[b & 15];
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The process id keeps two workers from writing into one temporary file.
    const std::filesystem::path temporary = path.string() + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Synced before it is linked, so a crash cannot leave the final name on a key that never
    // reached the disk.
    const bool written = fd >= 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                         ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    // Linked into place only if no key is there yet: two workers that made one at once agree on
    // whichever came first.
    const bool placed = written && (::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    std::filesystem::remove(temporary, error);
    // Read back instead of returning `key`: if another worker's link came first, its key is the
    // one both must use.
    auto text = engine::Files::Read(path);
    if (!placed || !text || text->size() < 2 * kKeyBytes) {
        engine::Log::Error("[Bots] Cannot write the bots' identity key " + path.string());
        return std::nullopt;
    }
    return text->substr(0, 2 * kKeyBytes);
}

BotDevice BotDeviceId(const std::string& key, int room, int slot) {
    // The colons keep pairs apart: room 1 slot 23 and room 12 slot 3 would otherwise both hash
    // "123".
    const std::string what = "bot:" + std::to_string(room) + ":" + std::to_string(slot);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(what.data()), what.size(), mac, &length);
    BotDevice device{};
    // Each hash byte gives two digits, so a 32-byte id uses the first 16 bytes of the hash.
    for (std::size_t i = 0; i < device.size(); i += 2) {
        device[i] = static_cast<std::uint8_t>(kHex[mac[i / 2] >> 4]);
        device[i + 1] = static_cast<std::uint8_t>(kHex[mac[i / 2] & 15]);
    }
    return device;
}

BotIdentity MakeSlotIdentity(const std::string& key, int room, int slot,
                             const std::function<bool(const std::string&)>& avoid) {
    const BotDevice device = BotDeviceId(key, room, slot);
    std::seed_seq seed(device.begin(), device.end());
    std::mt19937 random(seed);
    BotIdentity who = MakeBotIdentity(random);
    // Redraws go on from the same generator, so the outcome also depends on which names are taken.
    // After 40 redraws the last name stays, even if taken.
    for (int tries = 0; tries < 40 && avoid && avoid(who.name); ++tries) who = MakeBotIdentity(random);
    // Set after the loop, because every draw replaces the whole identity, including a device id of
    // chance.
    who.device = device;
    who.slot = slot;
    return who;
}

}  // namespace game::bots
