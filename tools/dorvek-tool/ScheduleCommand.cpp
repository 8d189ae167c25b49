// dorvek-tool schedule --time T [--room R]: the playground mission in force at server time T (Unix
// seconds) in realtime room R, as "TYPE REMAINING" (for example "Speedroad 55"). Support staff use it
// to tell a player which competition their room was running at a given moment.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/gameplay/GameMissionLogic.h"
#include "tools/dorvek-tool/ToolCommand.h"

namespace dorvek::tool {
namespace {

template <typename T>
bool ParseInteger(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

int Schedule(const std::vector<std::string>& args) {
    std::int64_t time = 0;
    int room = 0;
    bool haveTime = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (i + 1 >= args.size()) return PrintUsage("schedule");
        const std::string& value = args[++i];
        if (flag == "--time" && ParseInteger(value, time)) {
            haveTime = true;
        } else if (flag == "--room" && ParseInteger(value, room)) {
        } else {
            return PrintUsage("schedule");
        }
    }
    if (!haveTime) return PrintUsage("schedule");
    std::int32_t second = 0;
    const game::GameMission& mission = game::GameMissionLogic::MissionAt(time, room, 1, &second);
    const int remaining = mission.Duration + mission.StartTime - second;
    std::printf("%s %d\n", std::string(game::MissionTypeName(mission.Type)).c_str(), remaining);
    return 0;
}

}  // namespace

DORVEK_TOOL_COMMAND("schedule",
                    "--time UNIX_SECONDS [--room ROOM]   the mission in force: TYPE REMAINING_SECONDS",
                    Schedule);

}  // namespace dorvek::tool
