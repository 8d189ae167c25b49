// The server log writes on a thread of its own: every line arrives, each thread's lines in the order
// it logged them, and all of them are in the file once Flush returns.
#include "server/web/ServerLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using dorvek::web::ServerLog;

TEST(WebServerLog, LinesFromManyThreadsAllArriveInTheirOrderByFlush) {
    const fs::path file = fs::temp_directory_path() / ("dorvek-log-" + std::to_string(::getpid()) + ".log");
    fs::remove(file);
    ServerLog::SetConsole(false);
    ASSERT_TRUE(ServerLog::SetFile(file.string()));
    constexpr int kThreads = 6, kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                ServerLog::Info("[Test] t" + std::to_string(t) + " n" + std::to_string(i));
        });
    for (auto& t : threads) t.join();
    ServerLog::Flush();
    std::ifstream in(file);
    std::vector<int> next(kThreads, 0);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        ASSERT_NE(line.find(" INFO [Test] t"), std::string::npos) << line;
        std::istringstream fields(line.substr(line.find("[Test] t") + 8));
        int t = -1, n = -1;
        char skip = 0;
        fields >> t >> skip >> n;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(n, next[t]) << "thread " << t << " out of order: " << line;
        next[t] = n + 1;
    }
    EXPECT_EQ(lines, kThreads * kLines);
    ServerLog::SetFile("");
    ServerLog::SetConsole(true);
    fs::remove(file);
}

TEST(WebServerLog, TheFileRotatesAtItsSizeKeepingTheNewestFilesAndEveryLineOfThem) {
    const fs::path dir = fs::temp_directory_path() / ("dorvek-log-rotate-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "web.log";
    ServerLog::SetConsole(false);
    ASSERT_TRUE(ServerLog::SetFile(file.string(), 4096, 2));
    // About 60 bytes a line: each batch is flushed before the next, so the files turn over many times.
    for (int i = 0; i < 2000; ++i) {
        ServerLog::Info("[Test] line " + std::to_string(i));
        if (i % 50 == 49) ServerLog::Flush();
    }
    ServerLog::Flush();
    ServerLog::SetFile("");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"web.log", "web.log.1", "web.log.2"}));
    // The kept files hold the newest lines, in order and none missing.
    int expected = -1;
    for (const char* name : {"web.log.2", "web.log.1", "web.log"}) {
        EXPECT_LE(fs::file_size(dir / name), 4096u + 4096u) << name;
        std::ifstream in(dir / name);
        for (std::string line; std::getline(in, line);) {
            const int n = std::stoi(line.substr(line.find("line ") + 5));
            if (expected >= 0) EXPECT_EQ(n, expected) << name;
            expected = n + 1;
        }
    }
    EXPECT_EQ(expected, 2000);
    ServerLog::SetConsole(true);
    fs::remove_all(dir);
}
