/*
 * Turns a skill level into the numbers a bot drives by, and converts levels to and from the
 * lower-case words of the host's setting.
 */
#include "game/bots/BotSkill.h"

namespace game::bots {

BotSkillTraits TraitsOf(BotSkill skill) {
    switch (skill) {
        case BotSkill::Easy:
            return {70.0f, 0.8f, 4.0f};
        case BotSkill::Normal:
            return {100.0f, 0.4f, 1.5f};
        case BotSkill::Hard:
            return {150.0f, 0.15f, 0.0f};
    }
    // Reached only by a value outside the enum, which then drives as Normal.
    return {100.0f, 0.4f, 1.5f};
}

// The match is exact, so "Easy" or "hard " gives nothing.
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
