#include "game/bots/BotSkill.h"

namespace game::bots {

BotSkillTraits TraitsOf(BotSkill skill) {
    switch (skill) {
        case BotSkill::Easy:
            return {45.0f, 0.9f};
        case BotSkill::Normal:
            return {70.0f, 0.45f};
        case BotSkill::Hard:
            return {100.0f, 0.15f};
    }
    return {70.0f, 0.45f};
}

std::optional<BotSkill> ParseBotSkill(std::string_view word) {
    if (word == "easy") return BotSkill::Easy;
    if (word == "normal") return BotSkill::Normal;
    if (word == "hard") return BotSkill::Hard;
    return std::nullopt;
}

const char* BotSkillName(BotSkill skill) {
    switch (skill) {
        case BotSkill::Easy:
            return "easy";
        case BotSkill::Normal:
            return "normal";
        case BotSkill::Hard:
            return "hard";
    }
    return "normal";
}

}  // namespace game::bots
