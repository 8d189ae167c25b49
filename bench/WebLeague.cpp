// League requests per second on dorvek-web with DORVEK_BENCH_ACCOUNTS accounts (default 10 000; the
// scaling figures use 1 000 and 100 000), SQLite and PostgreSQL side by side, next to the 204
// connectivity check (the HTTP stack's own ceiling), at 1 and 8 connections. Each benchmark thread is
// one keep-alive client. The server writes its normal request log (to a file, as a daemon with --log
// does). Every score post is an accepted one: the one-post-per-mission-slot rule is off here, since
// a refused replay is not the cost being measured. PostgreSQL runs from the Debian package in a temporary
// folder (as "nobody" when run as root); without it those cases report an error and the others still run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <pqxx/pqxx>
#include <thread>
#include <vector>

#include "server/web/HttpLib.h"
#include "server/web/ScoreHash.h"
#include "server/web/ServerLog.h"
#include "server/web/WebServer.h"

namespace fs = std::filesystem;

namespace {

const int kAccounts = [] {
    const char* v = std::getenv("DORVEK_BENCH_ACCOUNTS");
    return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : 10000;
}();

fs::path TempDir(const char* prefix) {
    std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    return ::mkdtemp(templ.data()) ? fs::path(templ) : fs::path();
}

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

struct Postgres {
    fs::path dir;
    pid_t pid = -1;
    std::string url;
    ~Postgres() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    bool Start() {
        std::string bin;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
            if (fs::exists(e.path() / "bin/initdb")) bin = (e.path() / "bin").string();
        if (bin.empty()) return false;
        dir = TempDir("dorvek-bench-pg");
        std::string as = ::geteuid() == 0 ? "runuser -u nobody -- " : "";
        if (::geteuid() == 0 && std::system(("chown nobody " + dir.string()).c_str()) != 0) return false;
        if (std::system((as + bin + "/initdb -D " + (dir / "db").string() +
                         " -U dorvek --auth=trust -E UTF8 >/dev/null 2>&1")
                            .c_str()) != 0)
            return false;
        int port = FreePort();
        pid = ::fork();
        if (pid == 0) {
            std::string cmd = "exec " + as + bin + "/postgres -D " + (dir / "db").string() + " -p " +
                              std::to_string(port) + " -k " + dir.string() +
                              " -c listen_addresses=127.0.0.1 -c max_connections=50 >/dev/null 2>&1";
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        url = "postgresql://dorvek@127.0.0.1:" + std::to_string(port) + "/postgres";
        for (int i = 0; i < 200; ++i) {
            try {
                pqxx::connection c(url);
                return true;
            } catch (...) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return false;
    }
};

// One server with 10 000 accounts that all have a league score.
struct Site {
    fs::path dir;
    std::unique_ptr<dorvek::web::WebServer> server;
    std::vector<std::string> tokens;
    std::unique_ptr<std::atomic<int>[]> scores = std::make_unique<std::atomic<int>[]>(kAccounts);
    std::string error;

    explicit Site(const std::string& databaseUrl) {
        dorvek::web::ServerLog::SetConsole(false);
        dir = TempDir("dorvek-bench-web");
        dorvek::web::ServerLog::SetFile((dir / "requests.log").string());
        dorvek::web::ServerSettings s;
        s.port = 0;
        s.dataDir = dir.string();
        s.databaseUrl = databaseUrl;
        s.passwordIterations = 1;  // seeding speed; the login path is not what is measured
        s.threads = 8;
        s.leagueMinPostSeconds = 0;
        try {
            server = std::make_unique<dorvek::web::WebServer>(s);
        } catch (const std::exception& e) {
            error = e.what();
            return;
        }
        auto& svc = server->Service();
        tokens.reserve(kAccounts);
        for (int i = 0; i < kAccounts; ++i)
            tokens.push_back(svc.CreateAccountForDevice("bench", "d" + std::to_string(i)));
        std::int64_t period = svc.PeriodAt(svc.Now());
        svc.Db().Run([&](dorvek::web::DbTransaction& tx) {
            auto ids = tx.Query("SELECT id FROM accounts ORDER BY id");
            for (std::size_t i = 0; i < ids.size(); ++i) {
                int score = static_cast<int>((i * 7919) % 5000);
                scores[i] = score;
                tx.Query(
                    "INSERT INTO league_scores (league, period, account_id, score, updated_at) VALUES ($1, "
                    "$2, $3, $4, 0)",
                    {std::string("total"), period, ids[i].Int(0), std::int64_t(score)});
            }
            // The per-score counts the server keeps with every post, for the seeded scores.
            tx.Query(
                "INSERT INTO league_score_counts (league, period, score, players) SELECT league, period, "
                "score, "
                "COUNT(*) FROM league_scores GROUP BY league, period, score");
            tx.Query(
                "INSERT INTO league_score_buckets (league, period, bucket, players) SELECT league, period, "
                "score / 256, SUM(players) FROM league_score_counts GROUP BY league, period, score / 256");
        });
        if (!server->Start()) error = "cannot listen";
    }
    ~Site() {
        server.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

std::mutex sitesMutex;
std::map<std::string, std::unique_ptr<Site>> sites;
std::unique_ptr<Postgres> postgres;

Site* GetSite(const std::string& kind, std::string& error) {
    std::lock_guard lock(sitesMutex);
    auto it = sites.find(kind);
    if (it != sites.end()) return it->second->error.empty() ? it->second.get() : nullptr;
    std::string url;
    if (kind == "postgresql") {
        postgres = std::make_unique<Postgres>();
        if (!postgres->Start()) {
            error = "PostgreSQL could not be started";
            sites[kind] = nullptr;
            return nullptr;
        }
        url = postgres->url;
    }
    auto site = std::make_unique<Site>(url);
    Site* raw = site.get();
    if (!site->error.empty()) error = site->error;
    sites[kind] = std::move(site);
    return error.empty() ? raw : nullptr;
}

void Run(benchmark::State& state, const std::string& kind, const std::string& what) {
    std::string error;
    Site* site = GetSite(kind, error);
    if (site == nullptr) {
        state.SkipWithError(error.empty() ? "site unavailable" : error.c_str());
        return;
    }
    httplib::Client client("127.0.0.1", site->server->Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const dorvek::web::ScoreHashTexts& texts = site->server->Service().Settings().scoreHash;
    // Each connection posts for its own stripe of accounts, as players do: two connections posting one
    // account's score at once would race each other's "score last known".
    std::size_t next = static_cast<std::size_t>(state.thread_index());
    const std::size_t stride = static_cast<std::size_t>(state.threads());
    for (auto _ : state) {
        std::size_t i = next % kAccounts;
        next += stride;
        httplib::Headers headers = {{"token", site->tokens[i]}};
        auto send = [&]() -> httplib::Result {
            if (what == "204") return client.Get("/connectivity-check");
            if (what == "score") {
                int score = site->scores[i].fetch_add(1);
                std::string body = R"({"name":"total","score":)" + std::to_string(score) +
                                   R"(,"value":1,"hash":")" +
                                   dorvek::web::ComputeScoreHash(texts, score, 1, "total") + "\"}";
                return client.Post("/league-set-score.php", headers, body, "application/json");
            }
            int low = static_cast<int>(i % 4900);
            std::string body = R"({"name":"total","min_score":)" + std::to_string(low) + R"(,"max_score":)" +
                               std::to_string(low + 100) + "}";
            return client.Post("/league-get-leaderboard.php", headers, body, "application/json");
        };
        httplib::Result r = send();
        if (!r || r->status >= 300 || (what != "204" && r->body.rfind(R"({"msg":"ok")", 0) != 0)) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void Connectivity204(benchmark::State& s) {
    Run(s, "sqlite", "204");
}
void SetScoreSqlite(benchmark::State& s) {
    Run(s, "sqlite", "score");
}
void LeaderboardSqlite(benchmark::State& s) {
    Run(s, "sqlite", "board");
}
void SetScorePostgres(benchmark::State& s) {
    Run(s, "postgresql", "score");
}
void LeaderboardPostgres(benchmark::State& s) {
    Run(s, "postgresql", "board");
}

}  // namespace

BENCHMARK(Connectivity204)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(SetScoreSqlite)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(LeaderboardSqlite)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(SetScorePostgres)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(LeaderboardPostgres)->Threads(1)->Threads(8)->UseRealTime();

int main(int argc, char** argv) {
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    {
        std::lock_guard lock(sitesMutex);
        sites.clear();
    }
    postgres.reset();
    ::benchmark::Shutdown();
    return 0;
}
