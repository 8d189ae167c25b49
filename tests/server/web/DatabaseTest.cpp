// SQLite storage under the web service: reads run beside a writer on their own connections and see
// one snapshot, statements are reused, concurrent writes committed together still roll back alone,
// and ranks kept with every post match a full count, including under concurrent posts and for a
// database made before the counts existed, on SQLite and on a real PostgreSQL.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "server/web/Database.h"
#include "server/web/ScoreHash.h"
#include "server/web/ServerLog.h"
#include "server/web/WebService.h"
#include "tests/support/ThrowawayPostgres.h"

namespace fs = std::filesystem;
using dorvek::web::Database;
using dorvek::web::DbTransaction;

namespace {

// Gives a test its own empty directory. The process id keeps parallel runs of the binary apart and
// the name keeps the tests apart; anything left by an earlier run that had the same id is deleted
// first. The caller removes the directory when it is done.
fs::path Fresh(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("dorvek-db-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

// A writer thread holds an uncommitted update open while this thread reads the same row. The reads
// must return the old value without waiting, and a read after the writer has finished must return
// the new one.
TEST(WebDatabase, ReadsRunBesideAWriterAndSeeTheLastCommittedState) {
    const fs::path dir = Fresh("read");
    auto db = Database::OpenSqlite((dir / "db.sqlite3").string(), 2);
    db->Run([](DbTransaction& tx) {
        tx.Query("INSERT INTO server_secrets (name, value) VALUES ('k', 'before')");
    });
    std::atomic<bool> writing{false};
    std::thread writer([&] {
        db->Run([&](DbTransaction& tx) {
            tx.Query("UPDATE server_secrets SET value = 'after' WHERE name = 'k'");
            // Set only after the UPDATE has run, so the reads start while the change is pending.
            // Raised any earlier, it could let them run before there was a writer to wait for.
            writing = true;
            // Keeps the transaction open for longer than the 0.3 s the reads are allowed. A single
            // read that waited for the commit would take about 0.4 s and fail the timing check.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        });
    });
    while (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    std::string seen;
    for (int i = 0; i < 50; ++i)
        db->Read([&](DbTransaction& tx) {
            seen = tx.Query("SELECT value FROM server_secrets WHERE name = 'k'").at(0).Text(0);
        });
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // After the join the writer's Run has returned, so the next read starts after the commit. The
    // time was taken before this, so the wait is not counted.
    writer.join();
    EXPECT_EQ(seen, "before");
    EXPECT_LT(took, 0.3) << "reads waited for the writer";
    db->Read([&](DbTransaction& tx) {
        seen = tx.Query("SELECT value FROM server_secrets WHERE name = 'k'").at(0).Text(0);
    });
    EXPECT_EQ(seen, "after");
    // A reading transaction cannot write.
    EXPECT_THROW(db->Read([](DbTransaction& tx) { tx.Query("DELETE FROM server_secrets"); }),
                 dorvek::web::DatabaseError);
    // The database is closed before its directory is deleted.
    db.reset();
    fs::remove_all(dir);
}

// The count tables ranks come from, on both engines: SQLite keeps them only to rebuild its ranks in
// memory, PostgreSQL (a real server, started for this program) reads every rank from them.
class StoredRanks : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        dorvek::web::ServerLog::SetConsole(false);
        dir = Fresh("rank-" + GetParam());
        settings.dataDir = dir.string();
        settings.passwordIterations = 1;
        settings.leagueMinPostSeconds = 0;
        settings.maxLeaguePointsPerPost = 300;  // scores spread over many buckets of 256
        if (GetParam() == "postgresql") {
            auto& pg = dorvek::test::ThrowawayPostgres::ForTests();
            if (!pg.Available() && pg.Missing()) GTEST_SKIP() << pg.Why();
            ASSERT_TRUE(pg.Available()) << pg.Why();
            settings.databaseUrl = pg.NewDatabaseUrl();
        }
    }
    void TearDown() override {
        fs::remove_all(dir);
        dorvek::web::ServerLog::SetConsole(true);
    }
    std::unique_ptr<Database> Open() { return Database::Open(settings, 8); }
    // Accounts for `players` devices, their tokens in order.
    static std::vector<std::string> LogIn(dorvek::web::WebService& service, int players) {
        std::vector<std::string> tokens;
        for (int i = 0; i < players; ++i)
            tokens.push_back(
                service
                    .Handle("login.php", "", R"({"game_id":"g","device_id":"d)" + std::to_string(i) + R"("})")
                    .data.get<std::string>());
        return tokens;
    }
    dorvek::web::ApiReply Post(dorvek::web::WebService& service, const std::string& token, std::int64_t score,
                               int value) const {
        const std::string hash = dorvek::web::ComputeScoreHash(settings.scoreHash, score, value, "total");
        return service.Handle(
            "league-set-score.php", token,
            dorvek::web::Json{{"name", "total"}, {"score", score}, {"value", value}, {"hash", hash}}.dump());
    }
    static void ExpectRanksOfAFullCount(dorvek::web::WebService& s, const std::vector<std::string>& tokens,
                                        const std::vector<std::int64_t>& scores) {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            auto info = s.Handle("league-get-info.php", tokens[i], R"({"name":"total"})");
            ASSERT_TRUE(info.Ok());
            if (scores[i] == 0) continue;
            std::int64_t above = 0;
            for (std::int64_t other : scores) above += other > scores[i];
            EXPECT_EQ(info.data["rank"], above + 1) << "player " << i;
        }
    }
    fs::path dir;
    dorvek::web::ServerSettings settings;
    std::int64_t now = 1704067200 + 100;
};

TEST_P(StoredRanks, RanksFromTheScoreCountsMatchAFullCountAndOldDatabasesGetTheirCounts) {
    auto service = std::make_unique<dorvek::web::WebService>(settings, Open(), [&] { return now; });
    std::vector<std::string> tokens = LogIn(*service, 30);
    std::mt19937 random(7);
    std::vector<std::int64_t> scores(tokens.size(), 0);
    for (int post = 0; post < 300; ++post) {
        const std::size_t who = random() % tokens.size();
        auto r = Post(*service, tokens[who], scores[who], 1 + static_cast<int>(random() % 300));
        ASSERT_TRUE(r.Ok()) << r.msg;
        scores[who] = r.data.get<std::int64_t>();
        ++now;
    }
    ExpectRanksOfAFullCount(*service, tokens, scores);
    service.reset();

    // The same scores in a database from before the counts: they are made at open.
    Open()->Run([](DbTransaction& tx) {
        tx.Query("DELETE FROM league_score_counts");
        tx.Query("DELETE FROM league_score_buckets");
    });
    dorvek::web::WebService reopened(settings, Open(), [&] { return now; });
    ExpectRanksOfAFullCount(reopened, tokens, scores);
}

// A new week: every player starts near 0, so concurrent posts move players between the same few
// scores of one bucket. Two posts that lock those rows in crossing orders deadlock, and one of them
// fails with server_error after PostgreSQL's deadlock timeout.
TEST_P(StoredRanks, ConcurrentPostsAtNeighbouringScoresAllCountAndRanksMatchAFullCount) {
    dorvek::web::WebService service(settings, Open(), [&] { return now; });
    constexpr int kThreads = 8;
    const std::vector<std::string> tokens = LogIn(service, 30);
    std::vector<std::int64_t> scores(tokens.size(), 0);
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    std::string firstFailure;
    std::mutex failureMutex;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int post = 0; post < 60; ++post) {
                const std::size_t who =
                    static_cast<std::size_t>(t) +
                    kThreads * (random() %
                                ((tokens.size() - static_cast<std::size_t>(t) + kThreads - 1) / kThreads));
                auto r = Post(service, tokens[who], scores[who], 1 + static_cast<int>(random() % 2));
                if (!r.Ok()) {
                    std::lock_guard lock(failureMutex);
                    if (failed++ == 0) firstFailure = r.msg;
                    continue;
                }
                scores[who] = r.data.get<std::int64_t>();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed, 0) << "first failure: " << firstFailure;
    ExpectRanksOfAFullCount(service, tokens, scores);
}

INSTANTIATE_TEST_SUITE_P(Storage, StoredRanks, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// Eight threads mix calls that succeed, throw or hit a duplicate key. The stored rows, the calls
// that returned and the commit hooks must all name the same set.
TEST(WebDatabase, ConcurrentWritesCommitTogetherAndARefusedOneRollsBackAlone) {
    const fs::path dir = Fresh("group");
    auto db = Database::OpenSqlite((dir / "db.sqlite3").string(), 2);
    constexpr int kThreads = 8, kCalls = 60;
    // A type unrelated to DatabaseError, so the handlers below can tell a call that gave up from
    // one the storage rejected.
    struct Refused {};
    // Call i of a thread writes its row, then: 0 keeps it; 1 throws after writing (refused, like an API
    // call that changes its mind); 2 writes a second row whose key collides (a storage error); both of
    // the last two must leave nothing behind, and nothing of the other calls committed with them.
    std::atomic<int> commits{0};
    // Guards committedInOrder, which hooks from calls of different threads append to.
    std::mutex seenMutex;
    std::vector<std::string> committedInOrder;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // The name is unique to thread and call, such as k3-7, so the only key collision
                // is the deliberate second insert.
                const std::string name = "k" + std::to_string(t) + "-" + std::to_string(i);
                try {
                    db->Run([&](DbTransaction& tx) {
                        tx.Query("INSERT INTO server_secrets (name, value) VALUES ($1, 'v')", {name});
                        if (i % 3 == 1) throw Refused{};
                        if (i % 3 == 2)
                            tx.Query("INSERT INTO server_secrets (name, value) VALUES ($1, 'w')", {name});
                        // Reached only when i is a multiple of 3. The name is captured by value,
                        // so the hook holds its own copy.
                        tx.OnCommit([&, name] {
                            std::lock_guard lock(seenMutex);
                            committedInOrder.push_back(name);
                        });
                    });
                    // Reached only if Run returned without throwing, so the error has to come back
                    // to the very thread whose call failed, even when others were committed
                    // alongside it.
                    EXPECT_EQ(i % 3, 0) << name << " was committed";
                    ++commits;
                } catch (const Refused&) {
                    EXPECT_EQ(i % 3, 1) << name;
                } catch (const dorvek::web::DatabaseError&) {
                    EXPECT_EQ(i % 3, 2) << name;
                }
            }
        });
    for (auto& t : threads) t.join();
    std::set<std::string> stored;
    db->Read([&](DbTransaction& tx) {
        // The prefix limits the comparison to rows written by this test.
        for (const auto& row : tx.Query("SELECT name FROM server_secrets WHERE name LIKE 'k%'"))
            stored.insert(row.Text(0));
    });
    std::set<std::string> expected;
    // Steps through i = 0, 3, ... 57, which is 20 names per thread and 160 in all.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kCalls; i += 3)
            expected.insert("k" + std::to_string(t) + "-" + std::to_string(i));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(commits.load(), static_cast<int>(expected.size()));
    // Commit hooks ran once for each committed call and for no other.
    EXPECT_EQ(std::set<std::string>(committedInOrder.begin(), committedInOrder.end()), expected);
    // The set above hides repeats, so the length is what shows that no hook ran twice.
    EXPECT_EQ(committedInOrder.size(), expected.size());
    db.reset();
    fs::remove_all(dir);
}

// Four threads post and read leaderboards at once on one service, then the ranks are compared with
// a count by hand once all have finished.
TEST(WebDatabase, RanksKeptInMemoryMatchAFullCountAfterConcurrentPostsAndReads) {
    dorvek::web::ServerLog::SetConsole(false);
    const fs::path dir = Fresh("rank-concurrent");
    dorvek::web::ServerSettings settings;
    settings.dataDir = dir.string();
    settings.passwordIterations = 1;
    settings.leagueMinPostSeconds = 0;
    settings.maxLeaguePointsPerPost = 300;
    // The clock stands still here, so it can be read from several threads without a lock, and
    // every post falls at the same moment.
    const std::int64_t now = 1704067200 + 100;
    dorvek::web::WebService service(settings, Database::OpenSqlite((dir / "db.sqlite3").string()),
                                    [&] { return now; });
    constexpr int kPlayers = 16;
    std::vector<std::string> tokens;
    for (int i = 0; i < kPlayers; ++i)
        tokens.push_back(
            service.Handle("login.php", "", R"({"game_id":"g","device_id":"c)" + std::to_string(i) + R"("})")
                .data.get<std::string>());
    // Each thread posts for its own players and reads boards meanwhile, so the first read of the period
    // (which builds its counts) races the posts.
    std::vector<std::int64_t> scores(kPlayers, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int post = 0; post < 40; ++post) {
                // Thread t owns players t, t+4, t+8 and t+12; thread 1 has 1, 5, 9 and 13. No two
                // threads touch the same element of scores, so it needs no lock, and the total
                // hashed for a post cannot be changed by another thread.
                const int who = t + 4 * static_cast<int>(random() % (kPlayers / 4));
                const int value = 1 + static_cast<int>(random() % 300);
                const std::string hash =
                    dorvek::web::ComputeScoreHash(settings.scoreHash, scores[who], value, "total");
                auto r = service.Handle(
                    "league-set-score.php", tokens[who],
                    dorvek::web::Json{
                        {"name", "total"}, {"score", scores[who]}, {"value", value}, {"hash", hash}}
                        .dump());
                // A failed assertion returns from this lambda only: it ends this thread's posts
                // while the others carry on.
                ASSERT_TRUE(r.Ok()) << r.msg;
                scores[who] = r.data.get<std::int64_t>();
                // Only success is checked, since the board's contents depend on how far the other
                // threads have got.
                EXPECT_TRUE(service
                                .Handle("league-get-leaderboard.php", tokens[who],
                                        R"({"name":"total","min_score":0,"max_score":100000})")
                                .Ok());
            }
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kPlayers; ++i) {
        auto info = service.Handle("league-get-info.php", tokens[i], R"({"name":"total"})");
        ASSERT_TRUE(info.Ok());
        if (scores[i] == 0) continue;
        std::int64_t above = 0;
        for (std::int64_t other : scores) above += other > scores[i];
        EXPECT_EQ(info.data["rank"], above + 1) << "player " << i;
    }
    fs::remove_all(dir);
    dorvek::web::ServerLog::SetConsole(true);
}
