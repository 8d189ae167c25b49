/*
 * Exercises the web API's calls over real HTTP, from the request the server sees to the result the
 * callback gets. OnlineTest points the API at a ScriptedServer; a test sets replies by path, makes
 * a call, steps frames until the callback has run and then looks at the recorded request. Replies
 * are JSON objects with a msg and a data field. The token and the last error are static state of
 * Online that outlives a single call, so the order of calls within a test matters.
 */
#include "framework/online/Online.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "tests/engine/net/LocalHttpServer.h"
#include "tests/framework/online/OnlineFixture.h"

namespace {

using Dorvek::Online;

// A scripted web server: answers by path, and remembers the last request of each path.
class ScriptedServer {
  public:
    ScriptedServer()
        : server_([this](const dorvek::test::Request& req) {
              std::lock_guard lock(m_);
              // Request and hit are recorded before the reply is looked up, so a path without a
              // script still counts although it gets a 404.
              seen_[req.path] = req;
              ++hits_[req.path];
              dorvek::test::Response res;
              auto it = replies_.find(req.path);
              if (it == replies_.end()) {
                  res.status = 404;
              } else {
                  res = it->second;
              }
              return res;
          }) {}
    // Replaces an earlier reply for the same path, which lets a test change the server's answer
    // while a request is still retrying.
    void Reply(const std::string& path, std::string body, int status = 200) {
        std::lock_guard lock(m_);
        dorvek::test::Response r;
        r.status = status;
        r.body = std::move(body);
        replies_[path] = r;
    }
    // Hands out a copy, so the caller can read it without the lock while further requests come in.
    std::optional<dorvek::test::Request> Seen(const std::string& path) {
        std::lock_guard lock(m_);
        auto it = seen_.find(path);
        if (it == seen_.end()) return std::nullopt;
        return it->second;
    }
    int Hits(const std::string& path) {
        std::lock_guard lock(m_);
        // Operator [] adds a zero entry for a path that was never requested, so the answer is then
        // 0.
        return hits_[path];
    }
    std::string Base() const { return server_.Url("/"); }

  private:
    // Guards the three maps, which the server's handler and the test's own calls both use.
    std::mutex m_;
    std::map<std::string, dorvek::test::Response> replies_;
    std::map<std::string, dorvek::test::Request> seen_;
    std::map<std::string, int> hits_;
    // Declared last on purpose: its handler uses the mutex and the maps, so they must be built
    // before it and destroyed after it.
    dorvek::test::LocalHttpServer server_;
};

class OnlineTest : public OnlineFixture {
  protected:
    // The base SetUp comes first because it resets Online and Core; the domain set afterwards
    // stays in force for the test. The server is a member, so its address is already known here.
    void SetUp() override {
        OnlineFixture::SetUp();
        UseDomain(server.Base());
    }
    ScriptedServer server;
};

TEST_F(OnlineTest, LoginStoresTheTokenAndLaterRequestsCarryIt) {
    server.Reply("/login.php", R"({"msg":"ok","data":"tok-12345"})");
    server.Reply(
        "/profile-get.php",
        R"({"msg":"ok","data":{"username":"p1","password":"pw","nickname":"n","status":"","avatar":""}})");
    std::optional<std::string> token;
    bool called = false;
    Online::Login("game", "device", Online::kLargestInt, [&](std::optional<std::string> t) {
        called = true;
        token = t;
        // Set before the callback runs.
        EXPECT_EQ(Online::Token(), t);
    });
    ASSERT_TRUE(StepUntil([&] { return called; }));
    EXPECT_EQ(token, std::string("tok-12345"));
    auto login = server.Seen("/login.php");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->method, "POST");
    // Compared as exact text, so the order of the fields is checked along with their values.
    EXPECT_EQ(login->body, R"({"game_id":"game","device_id":"device"})");

    bool ok = false;
    Online::Profile::Data data;
    called = false;
    Online::Profile::Get([&](bool success, Online::Profile::Data d) {
        called = true;
        ok = success;
        data = d;
    });
    ASSERT_TRUE(StepUntil([&] { return called; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(data.username, "p1");
    auto get = server.Seen("/profile-get.php");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->method, "GET");
    EXPECT_EQ(get->headers["token"], "tok-12345");
}

TEST_F(OnlineTest, RefusalsAndUnreadableRepliesFail) {
    server.Reply("/transfer.php", R"({"msg":"wrong_userpass","data":null})");
    server.Reply("/league-get-info.php", "<html>maintenance</html>");
    server.Reply("/league-set-rewarded.php", "", 503);

    // Null is the expected answer, so the variable starts with a text no reply gives; otherwise
    // the wait would end before the callback had run.
    std::optional<std::string> token = "unset";
    Online::TranserAccount("user", "pass", [&](std::optional<std::string> t) { token = t; });
    ASSERT_TRUE(StepUntil([&] { return token != std::optional<std::string>("unset"); }));
    EXPECT_FALSE(token.has_value());
    EXPECT_FALSE(Online::Token().has_value());
    // The server's msg becomes the error text unchanged.
    EXPECT_EQ(Online::Error(), "wrong_userpass");

    int calls = 0;
    bool ok = true;
    Online::League::GetInfo("total", [&](bool success, Online::League::LeagueInfo) {
        ++calls;
        ok = success;
    });
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    EXPECT_FALSE(ok);
    // The text still comes from the refused transfer above, so that call has to stay ahead of this
    // one.
    EXPECT_EQ(Online::Error(), "wrong_userpass") << "an unparsable reply leaves Error as it was";

    Online::League::SetRewarded("total", [&](bool success) {
        ++calls;
        ok = success;
    });
    ASSERT_TRUE(StepUntil([&] { return calls == 2; }));
    EXPECT_FALSE(ok);
    // A 503 sets an error text of its own, unlike the unreadable page, which came with status 200.
    EXPECT_EQ(Online::Error(), "server_maintenance");
}

TEST_F(OnlineTest, UnreachableServerReportsNetworkErrorAndLoginKeepsTrying) {
    // Replaces the scripted server's address from SetUp with a port on which nothing listens.
    UseDomain("http://127.0.0.1:" + std::to_string(dorvek::test::LocalHttpServer::UnusedPort()) + "/");
    bool called = false, ok = true;
    Online::Profile::SetNickname("abc", [&](bool success) {
        called = true;
        ok = success;
    });
    bool loggedIn = false;
    Online::Login("g", "d", Online::kLargestInt, [&](std::optional<std::string>) { loggedIn = true; });
    ASSERT_TRUE(StepUntil([&] { return called; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(Online::Error(), "net_inaccessable");
    // Runs 80 frames of 0.05 s. The nickname call has reported its failure by now, while the
    // login, given kLargestInt, must still be silent.
    StepFor(4.0, 0.05f);
    EXPECT_FALSE(loggedIn);
}

TEST_F(OnlineTest, EmptyUploadSendsNothingAndReportsWhetherATokenIsHeld) {
    std::optional<bool> result;
    Online::Userdata::Set(1, 2, "", "", [&](bool ok) { result = ok; });
    // No frame has been stepped: with nothing to upload the callback runs inside Set itself. The
    // result is false because no token is held yet.
    EXPECT_EQ(result, false);

    server.Reply("/login.php", R"({"msg":"ok","data":"tok-99999"})");
    bool done = false;
    Online::Login("g", "d", 1, [&](std::optional<std::string>) { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    // Clears the first answer, so the true below can come from the second call alone.
    result.reset();
    Online::Userdata::Set(1, 2, "", "", [&](bool ok) { result = ok; });
    EXPECT_EQ(result, true);
    EXPECT_EQ(server.Hits("/data-set.php"), 0);
}

TEST_F(OnlineTest, RecordsKeepDeclarationOrderAndTheScoreHashMatchesItsText) {
    server.Reply("/league-set-score.php", R"({"msg":"ok","data":42})");
    server.Reply("/data-set.php", R"({"msg":"ok","data":""})");
    std::optional<int> newScore;
    Online::League::SetScore("total", 10, 7, Online::League::Salt(), [&](bool ok, int v) {
        // Stored on success alone, so a refused score leaves the wait below to run out. The 42 is
        // the server's answer, not the score of 10 that was sent.
        if (ok) newScore = v;
    });
    bool uploaded = false;
    Online::Userdata::Set(5, 6, "priv", "", [&](bool ok) { uploaded = ok; });
    ASSERT_TRUE(StepUntil([&] { return newScore.has_value() && uploaded; }));
    EXPECT_EQ(*newScore, 42);
    auto post = server.Seen("/league-set-score.php");
    ASSERT_TRUE(post);
    // md5("DvK#lg:10|s|7~vtotaldvk-lg-2024!") with the development texts.
    EXPECT_EQ(post->body, R"({"name":"total","score":10,"value":7,"hash":")" +
                              Online::League::ComputeHash(10, 7, "total", "dvk-lg-2024!") + R"("})");
    // The body check above uses ComputeHash on its expected side and would still pass if the
    // formula changed. This fixed digest holds the formula itself in place.
    EXPECT_EQ(Online::League::ComputeHash(10, 7, "total", "dvk-lg-2024!"),
              "34548a62cb7a1be5f3335e8767ee25e9");
    // One filled field is enough to send the upload, and the empty one goes along as an empty
    // string.
    EXPECT_EQ(server.Seen("/data-set.php")->body,
              R"({"gems":5,"golds":6,"private_data":"priv","public_data":""})");
}

TEST_F(OnlineTest, ARetryingRequestPicksUpATokenSetMeanwhile) {
    // The first answer fails, so the upload (three attempts) retries after a second; a login
    // completes in between.
    server.Reply("/data-set.php", "", 500);
    server.Reply("/login.php", R"({"msg":"ok","data":"tok-live1"})");
    std::optional<bool> stored;
    Online::Userdata::Set(1, 2, "priv", "pub", [&](bool ok) { stored = ok; });
    ASSERT_TRUE(StepUntil([&] { return server.Hits("/data-set.php") >= 1; }));
    // The first attempt went out before the login, so it has no token header at all.
    EXPECT_TRUE(server.Seen("/data-set.php")->headers.count("token") == 0);
    bool done = false;
    Online::Login("g", "d", 1, [&](std::optional<std::string>) { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    // Changed after the login has finished: attempts until now got a 500, so the success has to
    // come from a retry made with the token in place.
    server.Reply("/data-set.php", R"({"msg":"ok","data":""})");
    ASSERT_TRUE(StepUntil([&] { return stored.has_value(); }, 0.05f));
    EXPECT_EQ(stored, true);
    // Seen keeps the latest request of a path, here the retry. Headers fixed at the time of the
    // Set call would have no token.
    EXPECT_EQ(server.Seen("/data-set.php")->headers["token"], "tok-live1");
}

}  // namespace
