// Honest league requests against the real dorvek-web daemon while connections hold on: 1 000 idle
// keep-alive connections (each made one request, as the game's connectivity probe does, then waits)
// and 50 slow-drip connections (a request's first bytes, then one header byte every 2 s, reconnecting
// whenever the server cuts one off). Four honest clients post scores and read leaderboards on their
// own keep-alive connections for DORVEK_BENCH_SECONDS (default 10) seconds; each request gets 2 s.
// First the same load with no holders, for comparison.
//
// Target: with the holders, p99 within 50 ms and no request lost (unanswered, failed or refused).
// Exits with 1 when the target is missed.
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/web/ScoreHash.h"
#include "server/web/ServerSettings.h"
#include "tests/support/LocalWebServer.h"
#include "tests/support/RawHttp.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kIdle = 1000, kDrip = 50, kHonest = 4, kAccounts = 50;

double Seconds() {
    const char* v = std::getenv("DORVEK_BENCH_SECONDS");
    return v != nullptr && std::atof(v) > 0 ? std::atof(v) : 10.0;
}

struct Figures {
    std::size_t answered = 0, lost = 0;
    double p50 = 0, p99 = 0, max = 0;
    std::string firstLoss;
};

// The honest clients: each a keep-alive connection posting a score, then reading a leaderboard.
Figures Honest(int port, const std::vector<std::string>& tokens, std::vector<int>& scores) {
    const dorvek::web::ScoreHashTexts texts;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<double> all;
    Figures f;
    std::vector<std::thread> threads;
    for (int t = 0; t < kHonest; ++t)
        threads.emplace_back([&, t] {
            dorvek::test::RawHttpConnection c(port);
            std::vector<double> mine;
            std::size_t lost = 0;
            std::string firstLoss, body;
            for (int n = 0; !stop; ++n) {
                const std::size_t who =
                    static_cast<std::size_t>(t + kHonest * (n / 2 % (kAccounts / kHonest)));
                std::string request;
                if (n % 2 == 0) {
                    const int score = scores[who];
                    request = dorvek::test::PostRequest(
                        "/league-set-score.php", tokens[who],
                        R"({"name":"total","score":)" + std::to_string(score) + R"(,"value":1,"hash":")" +
                            dorvek::web::ComputeScoreHash(texts, score, 1, "total") + "\"}");
                } else {
                    request =
                        dorvek::test::PostRequest("/league-get-leaderboard.php", tokens[who],
                                                  R"({"name":"total","min_score":0,"max_score":1000000})");
                }
                const auto start = Clock::now();
                const int status = c.Exchange(request, body, 2000);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (status != 200 || body.rfind(R"({"msg":"ok")", 0) != 0) {
                    if (lost++ == 0)
                        firstLoss = status == 0
                                        ? "no answer within 2 s"
                                        : "status " + std::to_string(status) + ": " + body.substr(0, 120);
                    continue;
                }
                if (n % 2 == 0) scores[who] += 1;
                mine.push_back(ms);
            }
            std::lock_guard lock(mutex);
            all.insert(all.end(), mine.begin(), mine.end());
            f.lost += lost;
            if (f.firstLoss.empty()) f.firstLoss = firstLoss;
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(Seconds()));
    stop = true;
    for (auto& t : threads) t.join();
    std::sort(all.begin(), all.end());
    f.answered = all.size();
    if (!all.empty()) {
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
        f.max = all.back();
    }
    return f;
}

void Print(const char* what, const Figures& f) {
    std::printf("  %-28s %7zu answered  %5zu lost  p50 %7.2f ms  p99 %7.2f ms  max %7.1f ms%s%s\n", what,
                f.answered, f.lost, f.p50, f.p99, f.max, f.lost ? "  first loss: " : "", f.firstLoss.c_str());
    std::fflush(stdout);
}

}  // namespace

int main() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    std::string templ = (fs::temp_directory_path() / "dorvek-bench-holders-XXXXXX").string();
    const fs::path dir = ::mkdtemp(templ.data());
    int failed = 0;
    {
        dorvek::test::LocalWebServer daemon(dir / "data", {"--league-min-post-seconds", "0"},
                                            dir / "daemon.log");
        if (!daemon.Running()) {
            std::printf("FAILED: the daemon did not start (see %s)\n", (dir / "daemon.log").c_str());
            return 1;
        }
        const int port = daemon.Port();
        std::vector<std::string> tokens;
        for (int i = 0; i < kAccounts; ++i) {
            dorvek::test::RawHttpConnection c(port);
            std::string body;
            c.Exchange(
                dorvek::test::PostRequest(
                    "/login.php", "", R"({"game_id":"bench","device_id":"h)" + std::to_string(i) + R"("})"),
                body);
            const std::size_t at = body.find(R"("data":")");
            tokens.push_back(at == std::string::npos ? ""
                                                     : body.substr(at + 8, body.find('"', at + 8) - at - 8));
        }
        std::vector<int> scores(kAccounts, 0);
        std::printf("dorvek-web, %d honest clients, %.0f s each:\n", kHonest, Seconds());
        Print("alone", Honest(port, tokens, scores));

        // The holders.
        // Every idle connection asks once, then the answers are collected within 2 s in all: a server
        // that cannot answer them does not stretch the run.
        std::vector<int> idle;
        for (int i = 0; i < kIdle; ++i) {
            const int fd = dorvek::test::ConnectLoopback(port);
            if (fd < 0) continue;
            dorvek::test::SendAll(fd, "GET /connectivity-check HTTP/1.1\r\nHost: x\r\n\r\n");
            idle.push_back(fd);
        }
        int idleAnswered = 0;
        std::vector<bool> answered(idle.size(), false);
        for (const auto until = Clock::now() + std::chrono::seconds(2);
             idleAnswered < static_cast<int>(idle.size()) && Clock::now() < until;) {
            std::vector<pollfd> waiting;
            std::vector<std::size_t> which;
            for (std::size_t i = 0; i < idle.size(); ++i)
                if (!answered[i]) {
                    waiting.push_back({idle[i], POLLIN, 0});
                    which.push_back(i);
                }
            if (::poll(waiting.data(), waiting.size(), 100) <= 0) continue;
            for (std::size_t k = 0; k < waiting.size(); ++k) {
                if (!(waiting[k].revents & POLLIN)) continue;
                char reply[512];
                if (::recv(waiting[k].fd, reply, sizeof reply, 0) > 0) ++idleAnswered;
                answered[which[k]] = true;
            }
        }
        std::atomic<bool> stopDrip{false};
        std::atomic<int> reconnects{0};
        std::thread dripper([&] {
            std::vector<int> drip(kDrip, -1);
            std::vector<Clock::time_point> last(kDrip);
            while (!stopDrip) {
                for (int i = 0; i < kDrip; ++i) {
                    if (drip[i] >= 0 && Clock::now() - last[i] < std::chrono::seconds(2)) continue;
                    if (drip[i] >= 0 && ::send(drip[i], "x", 1, MSG_NOSIGNAL) == 1) {
                        last[i] = Clock::now();
                        continue;
                    }
                    if (drip[i] >= 0) {
                        ::close(drip[i]);
                        ++reconnects;
                    }
                    drip[i] = dorvek::test::ConnectLoopback(port);
                    if (drip[i] >= 0)
                        dorvek::test::SendAll(drip[i], "POST /league-set-score.php HTTP/1.1\r\nX");
                    last[i] = Clock::now();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            for (int fd : drip)
                if (fd >= 0) ::close(fd);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::printf(
            "  holders: %zu idle keep-alive connections (%d answered their first request), %d slow-drip\n",
            idle.size(), idleAnswered, kDrip);
        const Figures held = Honest(port, tokens, scores);
        Print("with the holders", held);
        stopDrip = true;
        dripper.join();
        std::printf("  slow-drip connections cut off by the server and reopened: %d\n", reconnects.load());
        for (int fd : idle) ::close(fd);
        const bool met = held.lost == 0 && held.answered > 0 && held.p99 <= 50;
        std::printf("target: p99 <= 50 ms and none lost with the holders: %s\n", met ? "met" : "MISSED");
        if (!met) failed = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return failed;
}
