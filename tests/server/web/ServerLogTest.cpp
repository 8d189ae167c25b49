// The server log writes on a thread of its own: every line arrives, each thread's lines in the order
// it logged them, and all of them are in the file once Flush returns.
#include "server/web/ServerLog.h"

#include <gtest/gtest.h>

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
