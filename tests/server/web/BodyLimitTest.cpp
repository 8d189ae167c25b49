// dorvek-web on 127.0.0.1: the body limit holds however a body is sent — with a length, chunked, or
// compressed (where the limit counts the bytes after decompression) — and the server keeps serving.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "server/web/ServerLog.h"
#include "server/web/WebServer.h"
#include "tests/support/HttpLib.h"

namespace {

class BodyLimit : public ::testing::Test {
  protected:
    void SetUp() override {
        // The server cuts a chunked upload off at the limit; cpp-httplib's client writes the chunks
        // without MSG_NOSIGNAL, so its next write would kill this process instead of failing, as a
        // network client's must.
        std::signal(SIGPIPE, SIG_IGN);
        dorvek::web::ServerLog::SetConsole(false);
        dir = std::filesystem::temp_directory_path() / ("dorvek-web-body-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        dorvek::web::ServerSettings s;
        s.dataDir = dir.string();
        s.port = 0;
        s.maxBodyBytes = 64 * 1024;
        server = std::make_unique<dorvek::web::WebServer>(s);
        ASSERT_TRUE(server->Start());
    }
    void TearDown() override {
        server.reset();
        std::filesystem::remove_all(dir);
        dorvek::web::ServerLog::SetConsole(true);
    }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", server->Port());
        c.set_read_timeout(10, 0);
        return c;
    }
    int LoginStatus() const {
        auto r = Client().Post("/login.php", R"({"game_id":"g","device_id":"d"})", "application/json");
        return r ? r->status : -1;
    }
    std::filesystem::path dir;
    std::unique_ptr<dorvek::web::WebServer> server;
};

}  // namespace

TEST_F(BodyLimit, ChunkedAndCompressedBodiesAreCappedLikeOnesWithALength) {
    const std::string big(4 * 1024 * 1024, 'a');
    // With a length.
    auto r = Client().Post("/login.php", big, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);

    // Chunked: 4 MiB sent in 16 KiB chunks with no length announced.
    std::size_t offered = 0;
    r = Client().Post(
        "/login.php",
        [&](std::size_t, httplib::DataSink& sink) {
            if (offered >= big.size()) {
                sink.done();
                return true;
            }
            offered += 16 * 1024;
            return sink.write(big.data(), 16 * 1024);
        },
        "application/json");
    if (r) {
        EXPECT_EQ(r->status, 413);
    }
    EXPECT_LT(offered, big.size()) << "the server stopped reading the chunked body at the limit";

    // Compressed: 4 MiB of 'a' is a few KiB of gzip; the limit counts what it expands to.
    auto compressing = Client();
    compressing.set_compress(true);
    r = compressing.Post("/login.php", big, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);

    // A compressed body within the limit is served as usual.
    r = compressing.Post("/login.php", R"({"game_id":"g","device_id":"d"})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("\"msg\":\"ok\""), std::string::npos) << r->body;

    // A chunked or compressed body on another method is refused before it is read.
    httplib::Headers chunked = {{"Transfer-Encoding", "chunked"}};
    r = Client().Get("/profile-get.php", chunked);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);

    EXPECT_EQ(LoginStatus(), 200);
}
