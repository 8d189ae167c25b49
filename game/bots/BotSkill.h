#pragma once
// How well bots drive: the host's --skill setting. Lower levels drive under a lower speed cap, think
// again less often (a new mission, the ball's new place) and aim their shots less well, so they can
// be beaten.

#include <optional>
#include <string_view>

namespace game::bots {

enum class BotSkill { Easy, Normal, Hard };

struct BotSkillTraits {
    float topSpeedKmh;      // the Autopilot's cap, whatever the drive asks
    float reactionSeconds;  // between two decisions, and before a new mission is taken up
    float aimMetres;        // how far off its mark a shot may go, either way, drawn for each play
};

BotSkillTraits TraitsOf(BotSkill skill);
// "easy", "normal", "hard"; nothing for any other word.
std::optional<BotSkill> ParseBotSkill(std::string_view word);
const char* BotSkillName(BotSkill skill);

}  // namespace game::bots
