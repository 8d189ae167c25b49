#pragma once
// The built dorvek-realtime binary as a child process with its log in a file; killed if the test
// ends first (or SIGKILLed with it). Port() waits for the "listening on" line and reads the port it chose.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace dorvek::test {

struct RealtimeDaemon {
    explicit RealtimeDaemon(std::vector<std::string> args) {
        log = std::filesystem::temp_directory_path() /
              ("realtime-daemon-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + ".log");
        args.insert(args.begin(), BuiltBinary("dorvek-realtime"));
        pid = SpawnLogged(std::move(args), log);
    }
    ~RealtimeDaemon() {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove(log);
    }
    RealtimeDaemon(const RealtimeDaemon&) = delete;
    RealtimeDaemon& operator=(const RealtimeDaemon&) = delete;

    std::string Log() const {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::uint16_t Port() const {
        for (int i = 0; i < 500; ++i) {
            const std::string text = Log();
            const auto at = text.find("listening on 127.0.0.1:");
            if (at != std::string::npos) return static_cast<std::uint16_t>(std::stoi(text.substr(at + 23)));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    std::filesystem::path log;
    pid_t pid = -1;
    bool reaped = false;
    static inline int count = 0;
};

}  // namespace dorvek::test
