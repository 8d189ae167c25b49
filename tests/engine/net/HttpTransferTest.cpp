/*
 * Runs real transfers against a small HTTP server on the local machine and checks how each outcome
 * is reported. Answer picks the reply from the path, and its echo reply sends the request back as
 * text, so a test can see what went over the wire. Transfers advance only while Update is called,
 * which RunUntilDone does until the one it was given finishes. Each server is declared before its
 * transfers, so it is destroyed after them.
 */
#include "engine/net/HttpTransfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/engine/net/LocalHttpServer.h"

namespace {

// Fixed answers by path; "/slow" takes a while so a test can destroy it in flight.
dorvek::test::Response Answer(const dorvek::test::Request& req) {
    dorvek::test::Response res;
    if (req.path == "/empty") {
        res.status = 204;
    } else if (req.path == "/missing") {
        res.status = 404;
        res.body = "not here";
    } else if (req.path == "/broken") {
        res.status = 500;
        res.body = "oops";
    } else if (req.path == "/big") {
        res.body = std::string(4096, 'x');
    } else if (req.path == "/redirect") {
        // Leads to the echo path, so the final body shows which request arrived after the
        // redirect.
        res.status = 302;
        res.extraHeaders = "Location: /echo\r\n";
    } else if (req.path == "/slow") {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.body = "late";
    } else if (req.path == "/echo") {
        // Names are looked up in lower case, and a header that was not sent reads as empty.
        auto h = [&](const char* n) { return req.headers.count(n) ? req.headers.at(n) : std::string(); };
        res.body =
            req.method + "|" + req.body + "|" + h("accept") + "|" + h("x-test") + "|" + h("content-type");
        res.extraHeaders = "X-Reply: yes\r\n";
    } else {
        res.status = 404;
    }
    return res;
}

class LocalServer : public dorvek::test::LocalHttpServer {
  public:
    LocalServer() : dorvek::test::LocalHttpServer(Answer) {}
};

// Pumps the transfer layer as a frame loop would, with a generous safety limit.
void RunUntilDone(engine::HttpTransfer& t) {
    // At least 2 ms a round, so a transfer that never finishes is given up after 10 seconds or a
    // little more.
    for (int i = 0; i < 5000 && !t.IsDone(); ++i) {
        engine::HttpTransfer::Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(t.IsDone());
}

std::unique_ptr<engine::HttpTransfer> Get(const std::string& url) {
    engine::HttpTransferOptions o;
    o.url = url;
    return engine::HttpTransfer::Start(o);
}

TEST(HttpTransfer, ClassifiesAnswers) {
    LocalServer server;
    struct Case {
        std::string path;
        long code;
        engine::HttpTransfer::Failure failure;
        std::string body;
    };
    // An error status counts as a protocol failure yet keeps its body, a 204 is a success without
    // one, and a redirect reports the status of its target.
    const Case cases[] = {
        {"/empty", 204, engine::HttpTransfer::Failure::None, ""},
        {"/missing", 404, engine::HttpTransfer::Failure::Protocol, "not here"},
        {"/broken", 500, engine::HttpTransfer::Failure::Protocol, "oops"},
        {"/redirect", 200, engine::HttpTransfer::Failure::None, "GET||*/*||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::HttpTransferOptions o;
        o.url = server.Url(c.path);
        o.headers = {{"Accept", "*/*"}};
        auto t = engine::HttpTransfer::Start(o);
        RunUntilDone(*t);
        EXPECT_EQ(t->ResponseCode(), c.code);
        EXPECT_EQ(t->FailureKind(), c.failure);
        EXPECT_EQ(t->Body(), c.body);
        // Progress reaches 1 for failed and empty replies too, so it shows completion and not
        // success.
        EXPECT_EQ(t->Progress(), 1.0f);
        EXPECT_EQ(t->ErrorText().empty(), c.failure == engine::HttpTransfer::Failure::None);
    }
    EXPECT_EQ(engine::HttpTransfer::ActiveCount(), 0);
}

TEST(HttpTransfer, UnreachablePortIsAConnectionFailure) {
    // Nothing listens on this port, so no answer arrives and the response code stays 0.
    auto t = Get("http://127.0.0.1:" + std::to_string(dorvek::test::LocalHttpServer::UnusedPort()) + "/");
    RunUntilDone(*t);
    EXPECT_EQ(t->FailureKind(), engine::HttpTransfer::Failure::Connection);
    EXPECT_EQ(t->ResponseCode(), 0);
    EXPECT_FALSE(t->ErrorText().empty());
}

TEST(HttpTransfer, PostsBodyAndHeadersWithLaterEntriesReplacingEarlier) {
    LocalServer server;
    engine::HttpTransferOptions o;
    o.method = "POST";
    o.url = server.Url("/echo");
    o.body = "{\"a\":1}";
    // Header names match without regard to case, so the last entry replaces the first and the
    // server sees text/x.
    o.headers = {
        {"Accept", "*/*"}, {"Content-Type", "application/json"}, {"X-Test", "one"}, {"accept", "text/x"}};
    auto t = engine::HttpTransfer::Start(o);
    RunUntilDone(*t);
    EXPECT_EQ(t->Body(), "POST|{\"a\":1}|text/x|one|application/json");
    EXPECT_EQ(t->DownloadedBytes(), t->Body().size());
    bool sawReply = false;
    for (const auto& [name, value] : t->ResponseHeaders()) sawReply |= name == "X-Reply" && value == "yes";
    EXPECT_TRUE(sawReply);
}

TEST(HttpTransfer, HeaderWithLineBreakIsNotSent) {
    LocalServer server;
    engine::HttpTransferOptions o;
    o.url = server.Url("/echo");
    // Written out as it is, the line break would end this header and begin a second one. The whole
    // header is dropped instead, which leaves the x-test field of the echo empty, and the request
    // still goes out.
    o.headers = {{"X-Test", "a\r\nX-Injected: 1"}};
    auto t = engine::HttpTransfer::Start(o);
    RunUntilDone(*t);
    EXPECT_EQ(t->FailureKind(), engine::HttpTransfer::Failure::None);
    EXPECT_EQ(t->Body(), "GET||*/*||") << "the smuggled header must not reach the server";
}

TEST(HttpTransfer, OversizedReplyFailsAsDataProcessing) {
    LocalServer server;
    engine::HttpTransferOptions o;
    o.url = server.Url("/big");
    // The reply has 4096 bytes, so the limit is crossed part way; what is kept never exceeds it.
    o.maxResponseBytes = 1000;
    auto t = engine::HttpTransfer::Start(o);
    RunUntilDone(*t);
    EXPECT_EQ(t->FailureKind(), engine::HttpTransfer::Failure::DataProcessing);
    EXPECT_LE(t->Body().size(), 1000u);
}

TEST(HttpTransfer, DestroyingInFlightAbortsWithoutDisturbingOthers) {
    LocalServer server;
    auto slow = Get(server.Url("/slow"));
    auto other = Get(server.Url("/echo"));
    engine::HttpTransfer::Update();
    EXPECT_EQ(engine::HttpTransfer::ActiveCount(), 2);
    // The server holds this reply back for 300 ms, so the transfer is still running. Its
    // destruction lowers the active count at once, without another Update.
    slow.reset();
    EXPECT_EQ(engine::HttpTransfer::ActiveCount(), 1);
    RunUntilDone(*other);
    EXPECT_EQ(other->FailureKind(), engine::HttpTransfer::Failure::None);
    // The finished transfer object still exists here, so completion alone takes it off the active
    // count.
    EXPECT_EQ(engine::HttpTransfer::ActiveCount(), 0);
}

}  // namespace
