// League ranks from count tables kept in each post's transaction, so every process writing the same
// database sees the same ranks.
#include "server/web/LeagueRanks.h"

namespace dorvek::web {

namespace {

// Scores per bucket of league_score_buckets (the schema's "score / 256").
constexpr std::int64_t kScoreBucket = 256;

class TableRanks : public LeagueRanks {
  public:
    std::int64_t PlayersAbove(DbTransaction& tx, const std::string& league, std::int64_t period,
                              std::int64_t score) override {
        const std::int64_t bucket = score / kScoreBucket;
        return tx
            .Query(
                "SELECT (SELECT COALESCE(SUM(players), 0) FROM league_score_buckets WHERE league = $1 AND "
                "period = $2 AND bucket > $3) + (SELECT COALESCE(SUM(players), 0) FROM league_score_counts "
                "WHERE league = $1 AND period = $2 AND score > $4 AND score < $5)",
                {league, period, bucket, score, (bucket + 1) * kScoreBucket})
            .at(0)
            .Int(0);
    }

    void Moved(DbTransaction& tx, const std::string& league, std::int64_t period,
               std::optional<std::int64_t> from, std::int64_t to) override {
        // The player leaves the count of the old score (and its bucket) and joins that of the new one.
        // Concurrent posts lock these rows in one order, every score row before any bucket row and each
        // kind by ascending key: a post from 5 to 6 and one from 6 to 7 in one bucket would otherwise
        // each hold a row the other waits for (5 and the bucket, 6) and deadlock.
        auto count = [&](std::int64_t score, int change) {
            if (change > 0)
                tx.Query(
                    "INSERT INTO league_score_counts (league, period, score, players) VALUES ($1, $2, $3, 1) "
                    "ON CONFLICT (league, period, score) DO UPDATE SET players = league_score_counts.players "
                    "+ 1",
                    {league, period, score});
            else
                tx.Query(
                    "UPDATE league_score_counts SET players = players - 1 WHERE league = $1 AND period = $2 "
                    "AND score = $3",
                    {league, period, score});
        };
        auto bucket = [&](std::int64_t b, int change) {
            if (change > 0)
                tx.Query(
                    "INSERT INTO league_score_buckets (league, period, bucket, players) VALUES ($1, $2, $3, "
                    "1) "
                    "ON CONFLICT (league, period, bucket) DO UPDATE SET players = "
                    "league_score_buckets.players + 1",
                    {league, period, b});
            else
                tx.Query(
                    "UPDATE league_score_buckets SET players = players - 1 WHERE league = $1 AND period = $2 "
                    "AND bucket = $3",
                    {league, period, b});
        };
        if (from && *from == to) return;
        if (from && *from < to) count(*from, -1);
        count(to, +1);
        if (from && *from > to) count(*from, -1);
        if (from)
            tx.Query(
                "DELETE FROM league_score_counts WHERE league = $1 AND period = $2 AND score = $3 AND "
                "players <= 0",
                {league, period, *from});
        const std::int64_t toBucket = to / kScoreBucket;
        if (from && *from / kScoreBucket == toBucket) return;  // the bucket's count is unchanged
        if (from && *from / kScoreBucket < toBucket) bucket(*from / kScoreBucket, -1);
        bucket(toBucket, +1);
        if (from && *from / kScoreBucket > toBucket) bucket(*from / kScoreBucket, -1);
    }
};

}  // namespace

std::unique_ptr<LeagueRanks> LeagueRanks::InTables() {
    return std::make_unique<TableRanks>();
}

}  // namespace dorvek::web
