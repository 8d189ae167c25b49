#include "server/web/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/web/ServerLog.h"

namespace {

TEST(WebServer, FirstStartMakesTheDatabaseAndADefaultConfiguration) {
    namespace fs = std::filesystem;
    dorvek::web::ServerLog::SetConsole(false);
    fs::path dir = fs::temp_directory_path() / ("dorvek-web-first-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    dorvek::web::ServerSettings s;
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
        std::ofstream(dir / "data" / "configs" / "1" / "config.txt") << R"({"update":true})";
        dorvek::web::WebServer again(s);
        std::ifstream in(dir / "data" / "configs" / "1" / "config.txt");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, R"({"update":true})");
    }
    fs::remove_all(dir);
    dorvek::web::ServerLog::SetConsole(true);
}

}  // namespace
