#pragma once
// How well bots drive: the host's --skill setting. Lower levels are slower and react later to where
// the players are, so they can be beaten.

#include <optional>
#include <string_view>

namespace game::bots {

enum class BotSkill { Easy, Normal, Hard };

struct BotSkillTraits {
    float topSpeedKmh;
    float reactionSeconds;  // how old the player positions a bot steers by are
};

BotSkillTraits TraitsOf(BotSkill skill);
// "easy", "normal", "hard"; nothing for any other word.
std::optional<BotSkill> ParseBotSkill(std::string_view word);
const char* BotSkillName(BotSkill skill);

}  // namespace game::bots
