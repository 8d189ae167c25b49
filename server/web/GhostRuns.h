#pragma once
// The day's best ghost of every checkpoint road (ghost-set.php, ghost-get.php). A player's upload is
// checked against the road's checkpoints (GhostRecord's Implausibility) before it is stored, so a run
// no car could drive never becomes everyone's ghost; each account keeps its best run of the day per
// road and the day's best is the furthest, then fastest, of those. Days are UTC days.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/web/Database.h"
#include "server/web/WebService.h"

namespace dorvek::web::Msg {
inline constexpr const char* InvalidGhost = "invalid_ghost";
inline constexpr const char* NoGhost = "no_ghost";
}  // namespace dorvek::web::Msg

namespace dorvek::web {

class GhostRuns {
  public:
    // The checkpoint roads: each road's name, its mission byte, its counting allowance and its
    // checkpoints in driving order, from the map pipeline's routes (built into the server).
    struct Road {
        std::uint8_t mission = 0;
        std::uint32_t allowance = 1;
        std::vector<std::array<float, 3>> checkpoints;
    };
    static const std::map<std::string, Road>& Roads();
    // The roads of a routes text ({"roads": {name: [[x, y, z], ...]}}); the names the game has no
    // mission for are left out.
    static std::map<std::string, Road> ParseRoads(const std::string& routesJson);

    // {"road", "record"}: the record's text form. Refusals: bad_request (a field missing or of the
    // wrong type, an unknown road), invalid_ghost with the reason as data (torn, wrong road, an
    // impossible run). data on success: {"day_best": whether it is now the day's best}.
    static ApiReply Set(DbTransaction& tx, std::int64_t account, const Json& body, std::int64_t now);
    // {"road"}: the day's best {"road", "nickname", "checkpoints", "duration_ms", "record"}, or no_ghost.
    static ApiReply Get(DbTransaction& tx, const Json& body, std::int64_t now);
};

}  // namespace dorvek::web
