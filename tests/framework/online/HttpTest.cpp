#include "framework/online/Http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/engine/net/LocalHttpServer.h"
#include "tests/framework/online/OnlineFixture.h"

namespace {

using Dorvek::Http;

// A non-zero calls is the sign that an answer has come; until then the other fields hold their
// starting values and mean nothing.
struct Outcome {
    int calls = 0;
    Http::Status status = Http::Status::Ready;
    std::optional<std::string> text;
    double gameTime = 0;
};

// The callback keeps a reference, so the Outcome must live until the request has ended. Game time
// is read inside the callback, which gives the moment of the answer and not the moment the waiting
// loop notices it.
Http::StatusCallback Record(Outcome& out) {
    return [&out](Http::Status s, std::optional<std::string> t) {
        ++out.calls;
        out.status = s;
        out.text = std::move(t);
        out.gameTime = engine::Time::GameTime();
    };
}

dorvek::test::Response Answer(const dorvek::test::Request& req) {
    dorvek::test::Response res;
    if (req.path == "/empty") {
        res.status = 204;
    } else if (req.path == "/missing") {
        res.status = 404;
        res.body = "gone";
    } else if (req.path == "/broken") {
        res.status = 500;
        res.body = "oops";
    } else if (req.path == "/bom") {
        // Ten bytes go out, a three-byte UTF-8 byte order mark and seven of JSON. The client is
        // expected to hand back the seven.
        res.body = "\xEF\xBB\xBF{\"a\":1}";
    } else if (req.path == "/slow") {
        // Real time, whatever the frame length: it lets a test run through several game seconds
        // before the reply is ready.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        res.body = "late";
    } else if (req.path == "/echo") {
        std::string h;
        // The token's value stays out of the reply, which the client logs.
        for (const auto& [k, v] : req.headers)
            h += k + "=" + (k == "token" ? std::to_string(v.size()) : v) + ";";
        // A POST of {} comes back as "POST|name=value;...|{}", so one string shows method, headers
        // and body.
        res.body = req.method + "|" + h + "|" + req.body;
    }
    return res;
}

class HttpTest : public OnlineFixture {};

TEST_F(HttpTest, OutcomesFollowTheCallbackContract) {
    dorvek::test::LocalHttpServer server(Answer);
    struct Case {
        std::string url;
        Http::Status status;
        std::optional<std::string> text;
    };
    // Null text stands for failure. A reply without a body is a success and gives an empty string,
    // so callers can tell the two apart. Nothing listens on the unused port, which makes the last
    // case a NetworkError and not a ServerError.
    const Case cases[] = {
        {server.Url("/empty"), Http::Status::Done, std::string()},
        {server.Url("/bom"), Http::Status::Done, std::string("{\"a\":1}")},
        {server.Url("/missing"), Http::Status::ServerError, std::nullopt},
        {server.Url("/broken"), Http::Status::ServerError, std::nullopt},
        {"http://127.0.0.1:" + std::to_string(dorvek::test::LocalHttpServer::UnusedPort()) + "/",
         Http::Status::NetworkError, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Outcome out;
        // The last two arguments are the time-out, 45 game seconds, and the number of attempts.
        // One attempt lets the failing cases report without a retry pause.
        Http::DownloadText(c.url, std::nullopt, std::nullopt, Record(out), nullptr, 45, 1);
        ASSERT_TRUE(StepUntil([&] { return out.calls > 0; }));
        StepFor(0.2);  // a second call would show up here
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.text, c.text);
    }
}

TEST_F(HttpTest, FailedAttemptsRepeatOneGameSecondApart) {
    dorvek::test::LocalHttpServer server(Answer);
    Outcome out;
    const double start = engine::Time::GameTime();
    Http::DownloadText(server.Url("/broken"), std::nullopt, std::nullopt, Record(out), nullptr, 45, 3);
    ASSERT_TRUE(StepUntil([&] { return out.calls > 0; }, 0.02f));
    EXPECT_EQ(server.RequestCount(), 3);
    EXPECT_EQ(out.status, Http::Status::ServerError);
    // Two pauses of one second; the attempts themselves take a few frames.
    EXPECT_GE(out.gameTime - start, 2.0);
    // The 0.8 s above the two pauses leaves room for 40 frames of 0.02 s, shared by three
    // attempts. A third pause would take the total past 3 s and fail here.
    EXPECT_LT(out.gameTime - start, 2.8);

    // One attempt: the failure comes straight after it, with no pause.
    Outcome once;
    const double t0 = engine::Time::GameTime();
    Http::DownloadText(server.Url("/broken"), std::nullopt, std::nullopt, Record(once), nullptr, 45, 1);
    ASSERT_TRUE(StepUntil([&] { return once.calls > 0; }, 0.02f));
    // Less than the one-second pause, so waiting after the last attempt would be noticed.
    EXPECT_LT(once.gameTime - t0, 0.9);
    // The server's count runs on from the first part: three attempts and then one.
    EXPECT_EQ(server.RequestCount(), 4);
}

TEST_F(HttpTest, TimeOutRunsOnGameTimeAndZeroMeansNoLimit) {
    dorvek::test::LocalHttpServer server(Answer);
    // Each frame is a whole game second while the server takes 0.4 s of real time.
    Outcome limited, unlimited;
    // A limit of 2 is used up after a few one-second frames, which take some milliseconds of real
    // time, long before the reply at 400 ms.
    Http::DownloadText(server.Url("/slow"), std::nullopt, std::nullopt, Record(limited), nullptr, 2, 1);
    ASSERT_TRUE(StepUntil([&] { return limited.calls > 0; }, 1.0f));
    EXPECT_EQ(limited.status, Http::Status::NetworkError);
    EXPECT_FALSE(limited.text.has_value());

    // The same slow reply with limit 0. Many game seconds go by before it arrives, so treating
    // zero as "at once", or putting a short default in its place, would end in NetworkError.
    Http::DownloadText(server.Url("/slow"), std::nullopt, std::nullopt, Record(unlimited), nullptr, 0, 1);
    ASSERT_TRUE(StepUntil([&] { return unlimited.calls > 0; }, 1.0f));
    EXPECT_EQ(unlimited.status, Http::Status::Done);
    EXPECT_EQ(unlimited.text, std::string("late"));
}

TEST_F(HttpTest, PostSendsHeadersInOrderAndDumpsItAtDebugLevelWithTheTokenRedacted) {
    dorvek::test::LocalHttpServer server(Answer);
    std::mutex m;
    std::vector<std::string> lines;
    std::vector<engine::LogLevel> levels;
    // The request dumps are debug lines: off unless asked for.
    ASSERT_EQ(engine::Log::MinimumLevel(), engine::LogLevel::Info);
    engine::Log::SetMinimumLevel(engine::LogLevel::Debug);
    auto sub = engine::Log::Subscribe([&](engine::LogLevel level, const std::string& line) {
        // Line and level are added under one lock, so index i means the same log entry in both
        // vectors.
        std::lock_guard lock(m);
        lines.push_back(line);
        levels.push_back(level);
    });
    Outcome out;
    Http::Header header = {{"token", "secret-token-123"}, {"Accept", "text/plain"}};
    Http::DownloadText(server.Url("/echo"), std::string("{\"x\":1}"), header, Record(out), nullptr, 45, 1);
    ASSERT_TRUE(StepUntil([&] { return out.calls > 0; }));
    engine::Log::Unsubscribe(sub);
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);

    ASSERT_TRUE(out.text.has_value());
    EXPECT_NE(out.text->find("POST|"), std::string::npos);
    // Sent as "Accept" but looked for in lower case, the form in which the server hands over
    // header names.
    EXPECT_NE(out.text->find("accept=text/plain;"), std::string::npos) << *out.text;
    EXPECT_NE(out.text->find("cache-control=no-cache, no-store, must-revalidate;"), std::string::npos);
    EXPECT_NE(out.text->find("content-type=application/json;"), std::string::npos);
    // The length of "secret-token-123": the full token did reach the server.
    EXPECT_NE(out.text->find("token=16;"), std::string::npos);
    EXPECT_NE(out.text->find("|{\"x\":1}"), std::string::npos);

    std::lock_guard lock(m);
    bool sawRequestLine = false, sawDownloaded = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Checked on every captured line, not just the dumps, so the token may not turn up in
        // other messages either.
        EXPECT_EQ(line.find("secret-token-123"), std::string::npos) << line;
        // rfind with position 0 matches at the start of the line and nowhere else.
        const bool dump = line.rfind("POST ", 0) == 0 || line.rfind("Downloaded ", 0) == 0;
        if (dump) EXPECT_EQ(levels[i], engine::LogLevel::Debug) << line;
        if (line.rfind("POST " + server.Url("/echo") + "\nHeader: ", 0) == 0 &&
            line.find("\nPostData:{\"x\":1}\n") != std::string::npos)
            sawRequestLine = true;
        if (line.rfind("Downloaded ", 0) == 0 && line.find("\nResponseCode: 200\n") != std::string::npos &&
            line.find("\nError: No error\n") != std::string::npos)
            sawDownloaded = true;
    }
    EXPECT_TRUE(sawRequestLine);
    EXPECT_TRUE(sawDownloaded);
}

TEST_F(HttpTest, ShortFormsGiveTextOrNull) {
    dorvek::test::LocalHttpServer server(Answer);
    std::vector<std::optional<std::string>> got;
    auto keep = [&](std::optional<std::string> t) { got.push_back(std::move(t)); };
    Http::DownloadText(server.Url("/empty"), keep, 45, 1);
    Http::DownloadText(server.Url("/echo"), std::string("{}"), keep, 45, 1);
    // The long form takes a StatusCallback in this place too; naming TextCallback selects the kind
    // that gets the text alone.
    Http::DownloadText(server.Url("/missing"), std::nullopt, std::nullopt, Http::TextCallback(keep), nullptr,
                       45, 1);
    ASSERT_TRUE(StepUntil([&] { return got.size() == 3; }));
    // The three requests are under way together and may finish in any order. Sorting fixes the
    // places: null comes before any string, and the empty string before "POST|...".
    std::sort(got.begin(), got.end());
    EXPECT_FALSE(got[0].has_value());
    EXPECT_EQ(got[1], std::string());
    EXPECT_EQ(got[2].value_or("").rfind("POST|", 0), 0u);
}

TEST_F(HttpTest, ProbeFollowsTheCheckAddress) {
    dorvek::test::LocalHttpServer server(Answer);
    // The fixture switches the check off, so it has to be on again before Initialize.
    Dorvek::Core::SetCheckInternetConnection(true);
    Http::SetConnectivityCheckAddress(
        "http://127.0.0.1:" + std::to_string(dorvek::test::LocalHttpServer::UnusedPort()) + "/");
    Http::Initialize();
    // No frame has run yet: the state counts as online until a probe has failed.
    EXPECT_TRUE(Http::IsOnline());
    ASSERT_TRUE(StepUntil([] { return !Http::IsOnline(); }));
    Http::SetConnectivityCheckAddress(server.Url("/empty"));
    // The next probe comes one real second after an offline answer.
    ASSERT_TRUE(StepUntil([] { return Http::IsOnline(); }, 1.0f / 60.0f, 5.0));
}

// A plain TEST, so no fixture clears up first. The test itself removes an address left by the
// probe test and the environment variables before it resets Core.
TEST(HttpAddress, ConnectivityCheckDefaultsToTheLocalWebServer) {
    Dorvek::Http::SetConnectivityCheckAddress("");
    ::unsetenv("DORVEK_CONNECTIVITY_CHECK");
    ::unsetenv("DORVEK_ONLINE_DOMAIN");
    Dorvek::Core::ResetForTests();
    EXPECT_EQ(Dorvek::Http::ConnectivityCheckAddress(), "http://127.0.0.1:8080/connectivity-check");
}

}  // namespace
