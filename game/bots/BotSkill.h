#pragma once
// How well bots drive: the host's --skill setting. Lower levels drive under a lower speed cap and
// think again less often (a new mission, the ball's new place), so they can be beaten.

#include <optional>
#include <string_view>

namespace game::bots {

enum class BotSkill { Easy, Normal, Hard };

struct BotSkillTraits {
    float topSpeedKmh;      // the Autopilot's cap, whatever the drive asks
    float reactionSeconds;  // between two decisions, and before a new mission is taken up
};

BotSkillTraits TraitsOf(BotSkill skill);
// "easy", "normal", "hard"; nothing for any other word.
std::optional<BotSkill> ParseBotSkill(std::string_view word);
const char* BotSkillName(BotSkill skill);

}  // namespace game::bots
