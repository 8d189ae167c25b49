// dorvek-web over HTTP: hostile requests, the configuration files, the connectivity check, and the
// real executable's start and clean stop.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/net/HttpTransfer.h"
#include "tests/integration/web/WebFixture.h"

namespace {

// A default Answer has code 0, which is no HTTP status, so a loop that waits for 200 can start
// from one before any request was sent.
struct Answer {
    long code = 0;
    std::string body;
};

// Turns the asynchronous transfer into a blocking call: this thread itself drives
// HttpTransfer::Update until the transfer is done. The wait ends after 20000 rounds of at least 1
// ms, so 20 s or more, and then the code and body are returned as they stand. Callers therefore
// check the code before they trust the body.
Answer Fetch(const std::string& url, const std::string& method = "GET", const std::string& body = "",
             engine::HttpHeaders headers = {}) {
    engine::HttpTransferOptions o;
    o.url = url;
    o.method = method;
    o.body = body;
    o.headers = std::move(headers);
    auto t = engine::HttpTransfer::Start(o);
    for (int i = 0; i < 20000 && !t->IsDone(); ++i) {
        engine::HttpTransfer::Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {t->ResponseCode(), t->Body()};
}

class ServerHttp : public dorvek::test::WebFixture {};

TEST_P(ServerHttp, HostileRequestsGetErrorEnvelopesAndTheServerKeepsServing) {
    const std::string base = server->BaseUrl();
    Answer login = Fetch(base + "login.php", "POST", R"({"game_id":"g","device_id":"d"})");
    ASSERT_EQ(login.code, 200);
    std::string token = dorvek::web::Json::parse(login.body)["data"];
    engine::HttpHeaders auth = {{"token", token}};
    // The nickname is stored before the bad requests, so that the read after the loop can show
    // that none of them changed it or stopped the server.
    ASSERT_EQ(Fetch(base + "profile-set-nickname.php", "POST", R"({"nickname":"Keeper"})", auth).code, 200);

    struct Case {
        std::string path, method, body;
        engine::HttpHeaders headers;
        long code;
        std::string msg;
    };
    // Refusals by the API itself still come with HTTP 200 and carry the reason in msg; only the
    // oversized body (413) and the unknown path (404) use the HTTP status. The 10 MiB body is sent
    // with a valid token, so its refusal is about size and not about login. The token cases cover
    // a missing one, a real one with a character added, and a made-up one.
    const Case cases[] = {
        {"login.php", "POST", "{not json", {}, 200, "bad_request"},
        {"profile-set-nickname.php", "POST", std::string(10 * 1024 * 1024, 'a'), auth, 413, "too_large"},
        {"profile-set-nickname.php", "POST", R"({"nickname":"x' OR 1=1; --"})", auth, 200,
         "invalid_nickname"},
        {"profile-set-nickname.php", "POST", R"({"nickname":"Mallory"})", {}, 200, "unauthorized"},
        {"profile-set-nickname.php",
         "POST",
         R"({"nickname":"Mallory"})",
         {{"token", token + "0"}},
         200,
         "unauthorized"},
        {"data-get-private.php", "GET", "", {{"token", "1.1.deadbeef"}}, 200, "unauthorized"},
        {"nothing.php", "POST", "{}", auth, 404, "not_found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body.substr(0, 40));
        Answer a = Fetch(base + c.path, c.method, c.body, c.headers);
        EXPECT_EQ(a.code, c.code);
        // With exceptions switched off, a body that is not JSON parses to a discarded value, so
        // the next check fails and prints the body instead of the parser throwing.
        auto j = dorvek::web::Json::parse(a.body, nullptr, false);
        ASSERT_TRUE(j.is_object()) << a.body;
        EXPECT_EQ(j["msg"], c.msg);
    }
    Answer profile = Fetch(base + "profile-get.php", "GET", "", auth);
    EXPECT_EQ(dorvek::web::Json::parse(profile.body)["data"]["nickname"], "Keeper");
}

TEST_P(ServerHttp, ServesConfigsAndTheConnectivityCheckOnly) {
    const std::string base = server->BaseUrl();
    // The number after the question mark must not affect routing: both this path and the config
    // file below are requested with one and must still be found. No token is sent for either.
    Answer check = Fetch(base + dorvek::web::WebServer::ConnectivityPath + "?638000000000000000");
    EXPECT_EQ(check.code, 204);
    EXPECT_TRUE(check.body.empty());

    Answer config = Fetch(base + "configs/1/config.txt?638000000000000000");
    EXPECT_EQ(config.code, 200);
    EXPECT_TRUE(dorvek::web::Json::parse(config.body, nullptr, false).is_object()) << config.body;

    // Plain "../" never reaches the server (clients resolve dot segments), so the climbs are encoded.
    for (const char* path :
         {"configs/%2E%2E/config.txt", "configs/..%2F..%2Fetc/config.txt", "configs/%2e/config.txt",
          "configs/9/config.txt", "configs/1/other.txt", "configs/1%2F..%2F..%2F/config.txt"}) {
        EXPECT_EQ(Fetch(base + path).code, 404) << path;
    }
}

// Runs each ServerHttp test once per storage. The parameter doubles as the test name's suffix, so
// it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Storage, ServerHttp, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(WebExecutable, StartsWithDefaultsAndStopsCleanlyOnSigterm) {
    const std::string exe = std::string(DORVEK_BINARY_DIR) + "/dorvek-web";
    if (!dorvek::test::fs::exists(exe)) GTEST_SKIP() << exe << " is not built";
    auto dir = dorvek::test::MakeTempDir("dorvek-web-exe");
    const int port = dorvek::test::FreePort();
    pid_t pid = ::fork();
    // The child becomes the server through execl, which returns only if it failed. It then leaves
    // by _exit, so that the copied test process runs no exit handlers and flushes no inherited
    // buffers; 127 would show up as the exit status below.
    if (pid == 0) {
        std::string listen = "127.0.0.1:" + std::to_string(port);
        std::string data = (dir / "data").string();
        std::string configs = std::string(DORVEK_SOURCE_DIR) + "/server/web/configs";
        std::string log = (dir / "requests.log").string();
        ::execl(exe.c_str(), exe.c_str(), "--listen", listen.c_str(), "--data", data.c_str(), "--configs",
                configs.c_str(), "--log", log.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    Answer login;
    // The server needs time to open its port after the fork, so login is retried up to 100 times
    // with 50 ms before each try. A refused connection just leaves the code other than 200.
    for (int i = 0; i < 100 && login.code != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        login = Fetch(base + "login.php", "POST", R"({"game_id":"g","device_id":"exe"})");
    }
    ASSERT_EQ(login.code, 200);
    std::string token = dorvek::web::Json::parse(login.body)["data"];
    EXPECT_EQ(Fetch(base + "data-get-private.php", "GET", "", {{"token", token}}).code, 200);
    EXPECT_EQ(Fetch(base + "configs/1/config.txt").code, 200);

    // Kept-alive connections are closed before the signal, so that the server does not have to
    // wait for them while it stops.
    engine::HttpTransfer::CloseIdleConnections();
    ::kill(pid, SIGTERM);
    int status = -1;
    ::waitpid(pid, &status, 0);
    // True only if the process ended by exiting. Had SIGTERM killed it, this would be false and
    // the exit status on the next line would mean nothing.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // No database was named on the command line, so the server has to fall back to SQLite and
    // create the data folder itself; the test made only its parent.
    EXPECT_TRUE(dorvek::test::fs::exists(dir / "data" / "dorvek-web.sqlite3"));

    // The request log names requests but never carries the token.
    std::ifstream in(dir / "requests.log");
    // Read after waitpid, when the server has ended and can write no more, so the token search
    // covers the complete log.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("POST /login.php 200 ok"), std::string::npos) << text;
    EXPECT_EQ(text.find(token), std::string::npos);
    std::error_code ec;
    dorvek::test::fs::remove_all(dir, ec);
}

}  // namespace
