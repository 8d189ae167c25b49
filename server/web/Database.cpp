#include "server/web/Database.h"

#include <charconv>
#include <filesystem>

#include "server/web/ServerSettings.h"

namespace dorvek::web {

std::int64_t DbRow::Int(std::size_t i) const {
    if (i >= cells.size() || !cells[i]) return 0;
    const std::string& s = *cells[i];
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc()) return 0;
    return v;
}

std::vector<std::string> SchemaStatements(const std::string& idColumn, bool keepsScoreCounts) {
    std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS accounts ("
        " id " +
            idColumn +
            ","
            " username TEXT NOT NULL UNIQUE,"
            " password_hash TEXT NOT NULL,"
            " password_sealed TEXT NOT NULL,"
            " nickname TEXT NOT NULL DEFAULT '',"
            " status TEXT NOT NULL DEFAULT '',"
            " avatar TEXT NOT NULL DEFAULT '',"
            " gems BIGINT NOT NULL DEFAULT 0,"
            " golds BIGINT NOT NULL DEFAULT 0,"
            " private_data TEXT NOT NULL DEFAULT '',"
            " public_data TEXT NOT NULL DEFAULT '',"
            " token_generation BIGINT NOT NULL DEFAULT 1,"
            " created_at BIGINT NOT NULL,"
            " updated_at BIGINT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS devices ("
        " game_id TEXT NOT NULL,"
        " device_id TEXT NOT NULL,"
        " account_id BIGINT NOT NULL UNIQUE REFERENCES accounts(id),"
        " bound_at BIGINT NOT NULL,"
        " PRIMARY KEY (game_id, device_id))",
        "CREATE TABLE IF NOT EXISTS league_scores ("
        " league TEXT NOT NULL,"
        " period BIGINT NOT NULL,"
        " account_id BIGINT NOT NULL REFERENCES accounts(id),"
        " score BIGINT NOT NULL,"
        " rewarded INTEGER NOT NULL DEFAULT 0,"
        " updated_at BIGINT NOT NULL,"
        " PRIMARY KEY (league, period, account_id))",
        // Ranks come from league_score_counts; this index only cost every post one more tree to update.
        "DROP INDEX IF EXISTS league_scores_by_score",
        // The leaderboard's own order, so a page is read off the index instead of sorting the period.
        "CREATE INDEX IF NOT EXISTS league_scores_ranked ON league_scores"
        " (league, period, score DESC, updated_at, account_id)",
        "CREATE INDEX IF NOT EXISTS league_scores_by_account ON league_scores (account_id, league, period)",
        "CREATE TABLE IF NOT EXISTS server_secrets (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
        // How many players hold each score in a period, and the same summed per 256 scores: a rank is the
        // sum of the buckets above the player's and of the scores above it within its own bucket,
        // whatever the spread of scores, instead of a count over every player above it.
        "CREATE TABLE IF NOT EXISTS league_score_counts ("
        " league TEXT NOT NULL,"
        " period BIGINT NOT NULL,"
        " score BIGINT NOT NULL,"
        " players BIGINT NOT NULL,"
        " PRIMARY KEY (league, period, score))",
        "CREATE TABLE IF NOT EXISTS league_score_buckets ("
        " league TEXT NOT NULL,"
        " period BIGINT NOT NULL,"
        " bucket BIGINT NOT NULL,"
        " players BIGINT NOT NULL,"
        " PRIMARY KEY (league, period, bucket))",
        // One row per account and challenge whose reward it took: a second claim finds the row.
        "CREATE TABLE IF NOT EXISTS challenge_claims ("
        " account_id BIGINT NOT NULL REFERENCES accounts(id),"
        " challenge TEXT NOT NULL,"
        " claimed_at BIGINT NOT NULL,"
        " PRIMARY KEY (account_id, challenge))",
        // Each account's best ghost run of the day per checkpoint road (GhostRuns), in its text form.
        "CREATE TABLE IF NOT EXISTS ghost_runs ("
        " road TEXT NOT NULL,"
        " day BIGINT NOT NULL,"
        " account_id BIGINT NOT NULL REFERENCES accounts(id),"
        " checkpoints BIGINT NOT NULL,"
        " duration_ms BIGINT NOT NULL,"
        " record TEXT NOT NULL,"
        " updated_at BIGINT NOT NULL,"
        " PRIMARY KEY (road, day, account_id))",
        "CREATE INDEX IF NOT EXISTS ghost_runs_ranked ON ghost_runs"
        " (road, day, checkpoints DESC, duration_ms, updated_at, account_id)",
    };
    if (keepsScoreCounts) {
        // A database from before the counts (or from a store that left them empty) gets them once.
        statements.push_back(
            "INSERT INTO league_score_counts (league, period, score, players)"
            " SELECT league, period, score, COUNT(*) FROM league_scores"
            " WHERE NOT EXISTS (SELECT 1 FROM league_score_counts) GROUP BY league, period, score");
        statements.push_back(
            "INSERT INTO league_score_buckets (league, period, bucket, players)"
            " SELECT league, period, score / 256, SUM(players) FROM league_score_counts"
            " WHERE NOT EXISTS (SELECT 1 FROM league_score_buckets) GROUP BY league, period, score / 256");
    } else {
        // Counts an earlier version kept would go stale here; emptied, they are remade from the scores by
        // any version that keeps them.
        statements.push_back("DELETE FROM league_score_counts");
        statements.push_back("DELETE FROM league_score_buckets");
    }
    return statements;
}

std::unique_ptr<Database> Database::Open(const ServerSettings& settings, int connections) {
    if (!settings.databaseUrl.empty()) return OpenPostgres(settings.databaseUrl, connections);
    std::filesystem::create_directories(settings.dataDir);
    return OpenSqlite((std::filesystem::path(settings.dataDir) / settings.sqliteFile).string(), connections);
}

}  // namespace dorvek::web
