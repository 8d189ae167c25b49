/*
 * Takes uploaded ghost runs and hands out the leading run of the current day for a road. Both
 * requests first look the road up in a table parsed once from the built-in routes text. An upload
 * must then pass checks on its size, encoding, mission and course, in that order, before it
 * reaches the database through the caller's transaction. That read-only table is the one thing
 * kept in memory between requests. Upload and download rank runs by the same columns, and the two
 * orderings must change together.
 */
#include "server/web/GhostRuns.h"

#include "server/common/GhostRecord.h"
#include "server/web/ServerLog.h"

// The map pipeline's routes, built into the server (see CMakeLists.txt) so its checks always match
// the map the game of the same version drives.
extern const char kPlaygroundRoutesJson[];

namespace dorvek::web {

namespace {

// The name is matched exactly and serves as key in the routes text, in requests and in the road
// column, so a changed spelling cuts off rows already stored under the old one. The mission byte
// must equal the one in an uploaded record.
struct RoadRule {
    const char* name;
    std::uint8_t mission;
    std::uint32_t allowance;
};
// The game's MissionType bytes and MissionCheckpoint::Allowance of the checkpoint roads.
constexpr RoadRule kRules[] = {
    {"Offroad", 11, 3},       {"Skyroad", 12, 5},         {"Speedroad", 13, 5}, {"SpeedroadReverse", 14, 5},
    {"SkyroadRevese", 15, 5}, {"OffroadCylinder", 16, 3}, {"Bigloop", 17, 3},
};

constexpr std::int64_t kDaySeconds = 86400;

// A text field, or nothing when missing or not a text.
const std::string* TextField(const Json& body, const char* key) {
    auto it = body.find(key);
    // The pointer refers into `body` and must not outlive it. A body that is not a JSON object
    // gives nothing as well, because find then returns end().
    return it != body.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

std::map<std::string, GhostRuns::Road> GhostRuns::ParseRoads(const std::string& routesJson) {
    std::map<std::string, Road> roads;
    // With exceptions switched off, malformed text comes back as a discarded value instead of a
    // throw.
    const Json routes = Json::parse(routesJson, nullptr, false);
    if (routes.is_discarded() || !routes.is_object() || !routes.contains("roads") ||
        !routes["roads"].is_object()) {
        ServerLog::Error("[Ghost] the built-in routes are unreadable: every ghost upload will be refused");
        return roads;
    }
    for (const RoadRule& rule : kRules) {
        auto it = routes["roads"].find(rule.name);
        // A road left out here is unknown to Set and Get, which answer BadRequest for it.
        if (it == routes["roads"].end() || !it->is_array()) continue;
        Road road{rule.mission, rule.allowance, {}};
        for (const Json& p : *it) {
            if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number())
                continue;
            road.checkpoints.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
        }
        roads[rule.name] = std::move(road);
    }
    return roads;
}

const std::map<std::string, GhostRuns::Road>& GhostRuns::Roads() {
    // Parsed on the first call; the language makes other threads wait until that is done, and the
    // reference stays valid afterwards.
    static const std::map<std::string, Road> roads = ParseRoads(kPlaygroundRoutesJson);
    return roads;
}

ApiReply GhostRuns::Set(DbTransaction& tx, std::int64_t account, const Json& body, std::int64_t now) {
    ApiReply reply;
    const std::string* name = TextField(body, "road");
    const std::string* text = TextField(body, "record");
    const auto road = name != nullptr ? Roads().find(*name) : Roads().end();
    if (road == Roads().end() || text == nullptr) {
        reply.msg = Msg::BadRequest;
        return reply;
    }
    auto refuse = [&](const std::string& why) {
        ServerLog::Warning("[Ghost] refused a run of " + *name + " by account " + std::to_string(account) +
                           ": " + why);
        reply.msg = Msg::InvalidGhost;
        reply.data = why;
        return reply;
    };
    // Base64 turns each started group of 3 bytes into 4 characters: a limit of 10 bytes would
    // allow (10 + 2) / 3 * 4 = 16. Testing this first spares decoding an oversized text.
    if (text->size() > (ghost::kMaxBytes + 2) / 3 * 4) return refuse("the record is larger than any run");
    const auto bytes = ghost::FromText(*text);
    if (!bytes) return refuse("the record is not Base64");
    std::string error;
    const auto record = ghost::Decode(*bytes, &error);
    if (!record) return refuse(error);
    // Must precede the next check, which measures the run against this road's checkpoints.
    if (record->mission != road->second.mission) return refuse("the record is a run of another road");
    if (std::string why = ghost::Implausibility(*record, road->second.checkpoints, road->second.allowance);
        !why.empty())
        return refuse(why);

    // Integer division: a `now` of 90000 falls on day 1. Get divides the same way to find the row.
    const std::int64_t day = now / kDaySeconds;
    // An account keeps its best run of the day; a slower one changes nothing.
    tx.Query(
        "INSERT INTO ghost_runs (road, day, account_id, checkpoints, duration_ms, record, updated_at)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7)"
        " ON CONFLICT (road, day, account_id) DO UPDATE SET checkpoints = excluded.checkpoints,"
        " duration_ms = excluded.duration_ms, record = excluded.record, updated_at = excluded.updated_at"
        " WHERE excluded.checkpoints > ghost_runs.checkpoints OR (excluded.checkpoints = "
        "ghost_runs.checkpoints"
        " AND excluded.duration_ms < ghost_runs.duration_ms)",
        {*name, day, account, static_cast<std::int64_t>(record->checkpoints), record->DurationMs(), *text,
         now});
    // Read after the insert, so this run already counts. On equal results the earlier updated_at
    // leads, and repeating one's own result leaves that time untouched. Accounts are compared, not
    // runs: a slower upload still yields true while the account's earlier run leads.
    const auto best = tx.Query(
        "SELECT account_id FROM ghost_runs WHERE road = $1 AND day = $2"
        " ORDER BY checkpoints DESC, duration_ms, updated_at, account_id LIMIT 1",
        {*name, day});
    reply.data = Json{{"day_best", !best.empty() && best[0].Int(0) == account}};
    ServerLog::Info("[Ghost] account " + std::to_string(account) + " ran " + *name + " to checkpoint " +
                    std::to_string(record->checkpoints) + " in " + std::to_string(record->DurationMs()) +
                    " ms");
    return reply;
}

ApiReply GhostRuns::Get(DbTransaction& tx, const Json& body, std::int64_t now) {
    ApiReply reply;
    const std::string* name = TextField(body, "road");
    if (name == nullptr || !Roads().contains(*name)) {
        reply.msg = Msg::BadRequest;
        return reply;
    }
    // Only the current day is searched, so each road starts a new day with NoGhost until a run is
    // stored.
    const auto rows = tx.Query(
        "SELECT a.nickname, g.checkpoints, g.duration_ms, g.record FROM ghost_runs g"
        " JOIN accounts a ON a.id = g.account_id WHERE g.road = $1 AND g.day = $2"
        " ORDER BY g.checkpoints DESC, g.duration_ms, g.updated_at, g.account_id LIMIT 1",
        {*name, now / kDaySeconds});
    if (rows.empty()) {
        reply.msg = Msg::NoGhost;
        return reply;
    }
    reply.data = Json{{"road", *name},
                      {"nickname", rows[0].Text(0)},
                      {"checkpoints", rows[0].Int(1)},
                      {"duration_ms", rows[0].Int(2)},
                      {"record", rows[0].Text(3)}};
    return reply;
}

}  // namespace dorvek::web
