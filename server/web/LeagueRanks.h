#pragma once
// Where a league rank comes from: the number of players of a period with a higher score. Kept
// incrementally with every score change, so a rank never counts over the players above it.
// - In tables (league_score_counts, league_score_buckets), changed in the post's own transaction: for a
//   store other processes write too (PostgreSQL behind several web processes).
// - In memory, for a store only this process writes (SQLite): a tree of counts per league and period,
//   read from the scores the first time a period is asked for and changed once each post commits.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "server/web/Database.h"

namespace dorvek::web {

class LeagueRanks {
  public:
    virtual ~LeagueRanks() = default;
    // Players of `period` with a score above `score`.
    virtual std::int64_t PlayersAbove(DbTransaction& tx, const std::string& league, std::int64_t period,
                                      std::int64_t score) = 0;
    // In `tx`, a player of `period` went from score `from` (none: the player had no score yet) to `to`.
    // Called right after the statement that made the change.
    virtual void Moved(DbTransaction& tx, const std::string& league, std::int64_t period,
                       std::optional<std::int64_t> from, std::int64_t to) = 0;

    static std::unique_ptr<LeagueRanks> InTables();
    // `database` is the store whose league_scores the ranks follow; it outlives the ranks.
    static std::unique_ptr<LeagueRanks> InMemory(Database& database);
};

}  // namespace dorvek::web
