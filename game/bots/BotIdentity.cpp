#include "game/bots/BotIdentity.h"

#include "engine/core/Log.h"
#include "game/cars/Factory.h"

namespace game::bots {

const std::array<std::string_view, 20>& BotNames() {
    static const std::array<std::string_view, 20> names{
        "آرش",   "داریوش", "کوروش", "سهراب", "رستم", "شیرین", "مهسا", "نیلوفر", "بهرام", "پریسا",
        "فرهاد", "لیلا",   "سیاوش", "رویا",  "کاوه", "ترانه", "بابک", "مریم",   "نادر",  "ژاله",
    };
    return names;
}

bool IsBotName(std::string_view name) {
    return name.size() >= kBotMark.size() && name.substr(name.size() - kBotMark.size()) == kBotMark;
}

BotIdentity MakeBotIdentity(std::mt19937& random) {
    BotIdentity who;
    const auto& names = BotNames();
    who.name = std::string(names[random() % names.size()]) + std::string(kBotMark);

    const int cars = static_cast<int>(Factory::Cars::GetAll().size());
    if (cars > 0) {
        const int id = static_cast<int>(random() % static_cast<unsigned>(cars));
        who.car = *Factory::Cars::CreatBaseModel(id);
        // A paint of the catalogue instead of the factory one, so a room of bots is not all alike.
        const auto paints = Factory::Materials::GetAllInfos([](const Factory::Materials::Info& info) {
            using Type = Factory::Materials::Type;
            return info.type == Type::Solid || info.type == Type::Metallic || info.type == Type::Satin;
        });
        if (!paints.empty()) who.car.customization.bodyMaterialId = paints[random() % paints.size()].id;
    } else {
        engine::Log::Error("[Bots] The car catalogue is empty: bots go without a car");
    }

    // 32 printable bytes, like a phone's identifier; a fresh one for every bot the host starts.
    static constexpr char kHex[] = "0123456789abcdef";
    for (auto& b : who.device) b = static_cast<std::uint8_t>(kHex[random() % 16]);
    return who;
}

}  // namespace game::bots
