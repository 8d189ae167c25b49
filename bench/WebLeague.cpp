// League requests per second against the real dorvek-web daemon (its own process, normal request log
// on standard error to a file, as an operator runs it), on SQLite and on a throwaway PostgreSQL, at
// 1 000 and 100 000 accounts (DORVEK_BENCH_SIZES, comma-separated), for league-set-score,
// league-get-leaderboard and the 204 connectivity check (the HTTP stack's own ceiling), each at 1 and
// 8 keep-alive connections for DORVEK_BENCH_SECONDS (default 3) seconds, in three rounds; and "new-week",
// set-score at 8 connections in a league where nobody had a score, so every post moves a player between
// the same few scores (PostgreSQL's count rows are then shared by every concurrent post). Any failed
// request fails its case with the reply's status and text, and the benchmark exits with 1.
// DORVEK_BENCH_STORES=sqlite (or postgresql) runs one store only.
//
// The load generator is plain sockets: each connection a thread that writes a request in one send, as
// the game's HTTP client does for bodies this small, and reads the reply; every reply is checked. Every
// score post is an accepted one (the one-post-per-mission-slot rule is off, since a refused replay is
// not the cost being measured) and each connection posts for its own stripe of accounts, as players do.
// The leaderboard window holds about 20 players at every size (100 scores at 1 000 accounts, 1 score at
// 100 000, the seeded scores being spread over 5 000 values), so the two sizes compare the cost of
// ranking among more players, not of a longer reply.
//
// It prints a row per case (median rate of the rounds, latency percentiles of that round) and the ratios the
// targets are stated in: set-score at 1 connection >= 0.5 of the 204 check's rate, set-score at 8 connections
// >= 3 times its rate at 1, a leaderboard at 100 000 accounts <= 1.5 times its time at 1 000.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <pqxx/pqxx>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/web/Database.h"
#include "server/web/ScoreHash.h"
#include "server/web/ServerLog.h"
#include "server/web/WebService.h"
#include "tests/support/FreePort.h"
#include "tests/support/LocalWebServer.h"
#include "tests/support/RawHttp.h"
#include "tests/support/ThrowawayPostgres.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kTokenSecret = "bench-token-secret-0123456789";
constexpr int kScoreValues = 5000;
constexpr int kRounds = 3;

double Seconds() {
    const char* v = std::getenv("DORVEK_BENCH_SECONDS");
    return v != nullptr && std::atof(v) > 0 ? std::atof(v) : 3.0;
}

std::vector<int> Sizes() {
    const char* v = std::getenv("DORVEK_BENCH_SIZES");
    std::stringstream in(v != nullptr && *v ? v : "1000,100000");
    std::vector<int> sizes;
    for (std::string item; std::getline(in, item, ',');)
        if (std::atoi(item.c_str()) > 0) sizes.push_back(std::atoi(item.c_str()));
    return sizes;
}

fs::path TempDir(const char* prefix) {
    std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    return ::mkdtemp(templ.data()) ? fs::path(templ) : fs::path();
}

dorvek::web::ServerSettings BenchSettings(const fs::path& dir, const std::string& databaseUrl) {
    dorvek::web::ServerSettings s;
    s.dataDir = dir.string();
    s.databaseUrl = databaseUrl;
    s.tokenSecret = kTokenSecret;
    s.passwordIterations = 1;  // seeding speed; the login path is not what is measured
    return s;
}

// The accounts, each with a score in this period and the last one, written straight into the store
// before the daemon starts on it.
struct Seeded {
    std::vector<std::string> tokens;
    std::unique_ptr<std::atomic<int>[]> scores;
    // Scores in the league "fresh", where nobody had a score at the start: a new week.
    std::unique_ptr<std::atomic<int>[]> freshScores;
};

Seeded Seed(const dorvek::web::ServerSettings& settings, int accounts) {
    dorvek::web::WebService service(settings, dorvek::web::Database::Open(settings, 1));
    Seeded seeded;
    seeded.scores = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(accounts));
    seeded.freshScores = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(accounts));
    std::vector<std::string> devices;
    for (int i = 0; i < accounts; ++i) devices.push_back("d" + std::to_string(i));
    seeded.tokens = service.CreateAccountsForDevices("bench", devices);
    const std::int64_t period = service.PeriodAt(service.Now());
    service.Db().Run([&](dorvek::web::DbTransaction& tx) {
        auto ids = tx.Query("SELECT id FROM accounts ORDER BY id");
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const int score = static_cast<int>((i * 7919) % kScoreValues);
            seeded.scores[i] = score;
            for (std::int64_t p : {period - 1, period})
                tx.Query(
                    "INSERT INTO league_scores (league, period, account_id, score, updated_at) VALUES ($1, "
                    "$2, $3, $4, 0)",
                    {std::string("total"), p, ids[i].Int(0), std::int64_t(score)});
        }
    });
    if (service.Db().Shared()) {
        // The count tables a shared store keeps with every post, for the seeded scores.
        service.Db().Run([](dorvek::web::DbTransaction& tx) {
            tx.Query(
                "INSERT INTO league_score_counts (league, period, score, players) SELECT league, period, "
                "score, COUNT(*) FROM league_scores GROUP BY league, period, score");
            tx.Query(
                "INSERT INTO league_score_buckets (league, period, bucket, players) SELECT league, period, "
                "score / 256, SUM(players) FROM league_score_counts GROUP BY league, period, score / 256");
        });
    }
    return seeded;
}

// The built dorvek-web beside this benchmark, on its own port, logging as a daemon does.
std::vector<std::string> DaemonFlags(const dorvek::web::ServerSettings& settings) {
    std::vector<std::string> flags = {
        "--token-secret", kTokenSecret, "--league-min-post-seconds", "0", "--threads", "8",
        "--leagues",      "total,fresh"};
    if (!settings.databaseUrl.empty()) flags.insert(flags.end(), {"--database", settings.databaseUrl});
    return flags;
}

struct Figures {
    double perSecond = 0;
    double p50us = 0, p99us = 0;
    std::string error;
};

Figures Measure(int port, Seeded& seeded, int accounts, const std::string& what, int connections) {
    const dorvek::web::ScoreHashTexts texts;  // the daemon runs with the default hash texts
    const int window = std::max(1, 100 * 1000 / accounts);
    std::atomic<bool> stop{false};
    std::mutex failureMutex;
    std::size_t failures = 0;
    std::string firstFailure;
    std::vector<std::vector<float>> latencies(static_cast<std::size_t>(connections));
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t) {
        threads.emplace_back([&, t] {
            dorvek::test::RawHttpConnection connection(port);
            std::size_t next = static_cast<std::size_t>(t);
            std::string body;
            auto& mine = latencies[static_cast<std::size_t>(t)];
            while (!stop.load(std::memory_order_relaxed)) {
                const std::size_t i = next % static_cast<std::size_t>(accounts);
                next += static_cast<std::size_t>(connections);
                std::string request;
                if (what == "204") {
                    request = "GET /connectivity-check HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                } else if (what == "set-score" || what == "new-week") {
                    const bool fresh = what == "new-week";
                    const std::string league = fresh ? "fresh" : "total";
                    const int score = (fresh ? seeded.freshScores : seeded.scores)[i].fetch_add(1);
                    request = dorvek::test::PostRequest(
                        "/league-set-score.php", seeded.tokens[i],
                        R"({"name":")" + league + R"(","score":)" + std::to_string(score) +
                            R"(,"value":1,"hash":")" +
                            dorvek::web::ComputeScoreHash(texts, score, 1, league) + "\"}");
                } else {
                    const int low = static_cast<int>(i % static_cast<std::size_t>(kScoreValues - window));
                    request = dorvek::test::PostRequest("/league-get-leaderboard.php", seeded.tokens[i],
                                                        R"({"name":"total","min_score":)" +
                                                            std::to_string(low) + R"(,"max_score":)" +
                                                            std::to_string(low + window - 1) + "}");
                }
                const auto start = Clock::now();
                const int status = connection.Exchange(request, body);
                mine.push_back(std::chrono::duration<float, std::micro>(Clock::now() - start).count());
                const bool ok =
                    what == "204" ? status == 204 : status == 200 && body.rfind(R"({"msg":"ok")", 0) == 0;
                if (!ok) {
                    // Every failure is counted and the first one kept with its reply: a rate made of
                    // refused requests is no figure at all.
                    std::lock_guard lock(failureMutex);
                    if (failures++ == 0)
                        firstFailure = status == 0
                                           ? std::string("the connection failed")
                                           : "status " + std::to_string(status) + ": " + body.substr(0, 200);
                }
            }
        });
    }
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(Seconds() / kRounds));
    stop = true;
    for (auto& t : threads) t.join();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    Figures f;
    std::vector<float> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    if (failures > 0)
        f.error = std::to_string(failures) + " of " + std::to_string(all.size()) +
                  " requests failed, the first with " + firstFailure;
    if (all.empty()) return f;
    std::sort(all.begin(), all.end());
    f.perSecond = static_cast<double>(all.size()) / took;
    f.p50us = all[all.size() / 2];
    f.p99us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return f;
}

// Rates by store, accounts, case and connections.
std::map<std::string, Figures> results;
// Cases with any failed request: the benchmark then exits with 1.
int failedCases = 0;
// DORVEK_BENCH_CASES (comma-separated cases, each 204, set-score or leaderboard, at both connection counts,
// or one count only as in set-score/8) runs those cases only, for profiling one.
bool Wanted(const std::string& what, int connections) {
    const char* v = std::getenv("DORVEK_BENCH_CASES");
    if (v == nullptr || *v == 0) return true;
    const std::string list = "," + std::string(v) + ",";
    return list.find("," + what + ",") != std::string::npos ||
           list.find("," + what + "/" + std::to_string(connections) + ",") != std::string::npos;
}

std::string Key(const std::string& store, int accounts, const std::string& what, int connections) {
    return store + "/" + std::to_string(accounts) + "/" + what + "/" + std::to_string(connections);
}

void RunStore(const std::string& store, dorvek::test::ThrowawayPostgres* postgres) {
    for (int accounts : Sizes()) {
        const fs::path dir = TempDir("dorvek-bench-web");
        std::string url;
        if (postgres != nullptr) url = postgres->NewDatabaseUrl();
        const dorvek::web::ServerSettings settings = BenchSettings(dir, url);
        const auto seedStart = Clock::now();
        Seeded seeded = Seed(settings, accounts);
        std::printf("%s, %d accounts: seeded in %.1f s\n", store.c_str(), accounts,
                    std::chrono::duration<double>(Clock::now() - seedStart).count());
        {
            const dorvek::test::LocalWebServer daemon(settings.dataDir, DaemonFlags(settings),
                                                      dir / "daemon.log");
            if (!daemon.Running()) {
                std::printf("  %s %d: the daemon did not start (see %s)\n", store.c_str(), accounts,
                            (dir / "daemon.log").c_str());
                continue;
            }
            // Rounds of every case in turn, each case's rate the median of its rounds: a machine whose
            // load drifts during the run moves all cases alike instead of favouring whichever ran first.
            const std::vector<std::pair<std::string, int>> cases = {
                {"204", 1},      {"204", 8},         {"set-score", 1},  {"set-score", 8},
                {"new-week", 8}, {"leaderboard", 1}, {"leaderboard", 8}};
            std::map<std::string, std::vector<Figures>> rounds;
            for (int round = 0; round < kRounds; ++round)
                for (const auto& [what, connections] : cases)
                    if (Wanted(what, connections))
                        rounds[what + std::to_string(connections)].push_back(
                            Measure(daemon.Port(), seeded, accounts, what, connections));
            for (const auto& [what, connections] : cases) {
                if (!Wanted(what, connections)) continue;
                std::vector<Figures>& all = rounds[what + std::to_string(connections)];
                std::sort(all.begin(), all.end(),
                          [](const Figures& a, const Figures& b) { return a.perSecond < b.perSecond; });
                Figures f = all[all.size() / 2];
                for (const Figures& r : all)
                    if (!r.error.empty()) f.error = r.error;
                results[Key(store, accounts, what, connections)] = f;
                if (!f.error.empty()) {
                    ++failedCases;
                    std::printf("  %-10s %6d accounts  %-11s %d conn  FAILED: %s\n", store.c_str(), accounts,
                                what.c_str(), connections, f.error.c_str());
                } else {
                    std::printf("  %-10s %6d accounts  %-11s %d conn  %8.0f/s  p50 %6.0f us  p99 %6.0f us\n",
                                store.c_str(), accounts, what.c_str(), connections, f.perSecond, f.p50us,
                                f.p99us);
                }
                std::fflush(stdout);
            }
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

void PrintRatios(const std::string& store) {
    auto rate = [&](int accounts, const char* what, int connections) {
        auto it = results.find(Key(store, accounts, what, connections));
        return it == results.end() || !it->second.error.empty() ? 0.0 : it->second.perSecond;
    };
    const std::vector<int> sizes = Sizes();
    for (int accounts : sizes) {
        const double score1 = rate(accounts, "set-score", 1), score8 = rate(accounts, "set-score", 8);
        const double check1 = rate(accounts, "204", 1);
        if (score1 > 0 && check1 > 0)
            std::printf("%s %d accounts: set-score / 204 at 1 connection %.2f (target >= 0.5)\n",
                        store.c_str(), accounts, score1 / check1);
        if (score1 > 0 && score8 > 0)
            std::printf("%s %d accounts: set-score 8 / 1 connections %.2f (target >= 3)\n", store.c_str(),
                        accounts, score8 / score1);
    }
    if (sizes.size() >= 2) {
        for (int connections : {1, 8}) {
            const double small = rate(sizes.front(), "leaderboard", connections);
            const double large = rate(sizes.back(), "leaderboard", connections);
            if (small > 0 && large > 0)
                std::printf("%s leaderboard time %d / %d accounts at %d conn %.2f (target <= 1.5)\n",
                            store.c_str(), sizes.back(), sizes.front(), connections, small / large);
        }
    }
}

}  // namespace

int main() {
    dorvek::web::ServerLog::SetConsole(false);
    const char* only = std::getenv("DORVEK_BENCH_STORES");
    const std::string stores = only != nullptr && *only ? only : "sqlite,postgresql";
    if (stores.find("sqlite") != std::string::npos) RunStore("sqlite", nullptr);
    const bool wantPostgres = stores.find("postgresql") != std::string::npos;
    // The server's own defaults (fsync on), as an operator runs it.
    std::unique_ptr<dorvek::test::ThrowawayPostgres> postgres;
    if (wantPostgres) postgres = std::make_unique<dorvek::test::ThrowawayPostgres>();
    const bool withPostgres = postgres && postgres->Available();
    if (withPostgres)
        RunStore("postgresql", postgres.get());
    else if (wantPostgres)
        std::printf("postgresql: could not be started (%s); its cases are left out\n",
                    postgres->Why().c_str());
    std::printf("\n");
    PrintRatios("sqlite");
    if (withPostgres) PrintRatios("postgresql");
    if (failedCases > 0) {
        std::printf("FAILED: %d cases had failed requests (see above)\n", failedCases);
        return 1;
    }
    return 0;
}
