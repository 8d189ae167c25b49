/*
 * Builds servers over temporary data folders and checks which files a start creates, repairs or
 * leaves alone. The constructor alone prepares the database and the default configuration, so most
 * checks never call Start(). Building another server over the same folder stands for a restart.
 * Only the last part listens on a port, to see what a client gets from an operator's own folder.
 */
#include "server/web/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/web/ServerLog.h"
#include "tests/support/HttpLib.h"

namespace {

TEST(WebServer, FirstStartMakesTheDatabaseAndADefaultConfiguration) {
    namespace fs = std::filesystem;
    dorvek::web::ServerLog::SetConsole(false);
    fs::path dir = fs::temp_directory_path() / ("dorvek-web-first-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    dorvek::web::ServerSettings s;
    // Neither this folder nor its parent exists yet, so the server has to make both.
    s.dataDir = (dir / "data").string();
    s.port = 0;
    {
        dorvek::web::WebServer server(s);
        EXPECT_TRUE(fs::exists(dir / "data" / "dorvek-web.sqlite3"));
        std::ifstream in(dir / "data" / "configs" / "1" / "config.txt");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "{}\n");
    }
    // An operator's own file is never replaced.
    {
        // The unnamed stream is destroyed at the end of the statement, so the text is written and
        // the file closed before the next server looks at it.
        std::ofstream(dir / "data" / "configs" / "1" / "config.txt") << R"({"update":true})";
        dorvek::web::WebServer again(s);
        std::ifstream in(dir / "data" / "configs" / "1" / "config.txt");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, R"({"update":true})");
    }
    fs::remove_all(dir);
    dorvek::web::ServerLog::SetConsole(true);
}

TEST(WebServer, AStartRepairsAnEmptyOrMissingDefaultConfigurationAndNeverServesAnEmptyOne) {
    namespace fs = std::filesystem;
    dorvek::web::ServerLog::SetConsole(false);
    const fs::path dir = fs::temp_directory_path() / ("dorvek-web-repair-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path file = dir / "data" / "configs" / "1" / "config.txt";
    // Opens the file anew on each call and gives an empty string when it is missing.
    auto text = [&] {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    dorvek::web::ServerSettings s;
    s.dataDir = (dir / "data").string();
    s.port = 0;
    // A write cut off at the first start left an empty file and its temporary.
    fs::create_directories(file.parent_path());
    // Creates an empty file. The braces matter: with parentheses this would declare a variable
    // named `file`.
    std::ofstream{file};
    // concat() appends to the file name itself, giving "config.txt.seeding" beside the file, where
    // "/" would name an entry below it.
    std::ofstream(fs::path(file).concat(".seeding")) << "{";
    { dorvek::web::WebServer server(s); }
    EXPECT_EQ(text(), "{}\n");
    EXPECT_FALSE(fs::exists(fs::path(file).concat(".seeding")));
    // The folder is there but the file is gone.
    fs::remove(file);
    { dorvek::web::WebServer server(s); }
    EXPECT_EQ(text(), "{}\n");

    // An operator's folder is never written; an empty file there is served as missing.
    const fs::path own = dir / "own";
    fs::create_directories(own / "2");
    std::ofstream{own / "2" / "config.txt"};
    fs::create_directories(own / "3");
    std::ofstream(own / "3" / "config.txt") << R"({"v":3})";
    // From here the server reads this folder in place of the one under dataDir.
    s.configsDir = own.string();
    dorvek::web::WebServer server(s);
    ASSERT_TRUE(server.Start());
    httplib::Client client("127.0.0.1", server.Port());
    auto empty = client.Get("/configs/2/config.txt");
    // The result is empty when the request itself failed, so it is checked before it is
    // dereferenced.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 404);
    auto full = client.Get("/configs/3/config.txt");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, 200);
    EXPECT_EQ(full->body, R"({"v":3})");
    // Neither the start nor the request wrote the default into the operator's file.
    EXPECT_EQ(fs::file_size(own / "2" / "config.txt"), 0u);
    server.Stop();
    fs::remove_all(dir);
    dorvek::web::ServerLog::SetConsole(true);
}

}  // namespace
