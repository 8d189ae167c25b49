// dorvek-web's admin port: a scrape in the Prometheus text format that counts what was served, and a
// health check that asks the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "server/web/ScoreHash.h"
#include "server/web/ServerLog.h"
#include "server/web/WebServer.h"
#include "tests/support/RawHttp.h"

namespace {

namespace fs = std::filesystem;
using dorvek::test::PostRequest;
using dorvek::test::RawHttpConnection;

// Sends a known set of requests to the game port, then scrapes the admin port and looks for the
// exact sample lines those requests must have produced. Any request added here changes the
// expected numbers below.
TEST(WebMetrics, TheAdminPortCountsRequestsSavesAndScoresAndAnswersHealth) {
    dorvek::web::ServerLog::SetConsole(false);
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("dorvek-web-metrics-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    dorvek::web::ServerSettings s;
    s.dataDir = dir.string();
    // Port 0 lets the system pick a free port, which Port() and AdminPort() report after Start().
    s.port = 0;
    s.adminPort = 0;
    // One iteration keeps the password hashing at login quick.
    s.passwordIterations = 1;
    dorvek::web::WebServer server(s);
    ASSERT_TRUE(server.Start());
    ASSERT_GT(server.AdminPort(), 0);

    // All game requests share this one connection, and it stays open during the scrape. That is
    // why dorvek_web_connections reads 1; the admin connection is not counted.
    RawHttpConnection api(server.Port());
    std::string body;
    ASSERT_EQ(api.Exchange(PostRequest("/login.php", "", R"({"game_id":"g","device_id":"m"})"), body), 200);
    const std::string token = dorvek::web::Json::parse(body)["data"];
    ASSERT_EQ(
        api.Exchange(PostRequest("/data-set.php", token, R"({"gems":1,"golds":2,"private_data":"p"})"), body),
        200);
    // The hash covers the score the client knows, 0, the points it posts, 5, and the league name,
    // so it has to match the fields of the post below.
    const std::string hash = dorvek::web::ComputeScoreHash(s.scoreHash, 0, 5, "total");
    ASSERT_EQ(api.Exchange(PostRequest("/league-set-score.php", token,
                                       R"({"name":"total","score":0,"value":5,"hash":")" + hash + "\"}"),
                           body),
              200);
    // A replay of the same post is refused.
    ASSERT_EQ(api.Exchange(PostRequest("/league-set-score.php", token,
                                       R"({"name":"total","score":0,"value":5,"hash":")" + hash + "\"}"),
                           body),
              200);
    ASSERT_EQ(api.Exchange("GET /connectivity-check HTTP/1.1\r\n\r\n", body), 204);
    // %0A decodes to a line break, which would split a sample line if the path were used as a
    // label. Unknown paths are counted under the route "other" instead.
    ASSERT_EQ(api.Exchange("GET /no/such/thing%0Aevil HTTP/1.1\r\n\r\n", body), 404);

    RawHttpConnection admin(server.AdminPort());
    ASSERT_EQ(admin.Exchange("GET /metrics HTTP/1.1\r\n\r\n", body), 200);
    // A refused score is still answered with HTTP 200, so the route shows two 2xx while the scores
    // show one ok and one refused. The line end in each pattern keeps a count of 1 from matching
    // 10 or 12.
    for (const char* line : {
             "# TYPE dorvek_web_requests_total counter\n",
             "dorvek_web_requests_total{route=\"login.php\",code=\"2xx\"} 1\n",
             "dorvek_web_requests_total{route=\"league-set-score.php\",code=\"2xx\"} 2\n",
             "dorvek_web_requests_total{route=\"connectivity-check\",code=\"2xx\"} 1\n",
             "dorvek_web_requests_total{route=\"other\",code=\"4xx\"} 1\n",
             "# TYPE dorvek_web_request_duration_seconds histogram\n",
             "dorvek_web_request_duration_seconds_count{route=\"data-set.php\"} 1\n",
             "dorvek_web_request_duration_seconds_bucket{route=\"login.php\",le=\"+Inf\"} 1\n",
             "dorvek_web_saves_total{result=\"ok\"} 1\n",
             "dorvek_web_scores_total{result=\"ok\"} 1\n",
             "dorvek_web_scores_total{result=\"refused\"} 1\n",
             "dorvek_web_connections 1\n",
             "dorvek_web_requests_in_progress 0\n",
             "dorvek_web_write_queue 0\n",
         })
        EXPECT_NE(body.find(line), std::string::npos) << line << body;
    // Every sample line is a name, optional labels and a number; nothing from a client's path.
    EXPECT_EQ(body.find("evil"), std::string::npos);

    ASSERT_EQ(admin.Exchange("GET /health HTTP/1.1\r\n\r\n", body), 200);
    EXPECT_EQ(body, "ok\n");
    // The admin port does not answer game routes, even those the other port serves.
    EXPECT_EQ(admin.Exchange("GET /login.php HTTP/1.1\r\n\r\n", body), 404);
    // The server is stopped before its data folder is removed.
    server.Stop();
    fs::remove_all(dir);
    dorvek::web::ServerLog::SetConsole(true);
}

}  // namespace
