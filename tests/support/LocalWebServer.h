#pragma once
// The built dorvek-web as its own process on 127.0.0.1 and a free port, with its data in a fresh
// folder, for tests that run the real game through its whole start-up and for the web benchmark.
// Stopped when destroyed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"

namespace dorvek::test {

class LocalWebServer {
  public:
    // `extra`: more dorvek-web flags (for example a short league period). Its request log goes to
    // `log` (default: a file beside its data), not into the caller's output.
    explicit LocalWebServer(const std::filesystem::path& data, const std::vector<std::string>& extra = {},
                            const std::filesystem::path& log = {})
        : port_(FreeTcpPort()) {
        std::filesystem::create_directories(data);
        std::vector<std::string> args = {BuiltBinary("dorvek-web"), "--listen",
                                         "127.0.0.1:" + std::to_string(port_), "--data", data.string()};
#ifdef DORVEK_SOURCE_DIR
        // Without a source folder (the benchmarks) the daemon reads the configs in its data folder.
        args.insert(args.end(), {"--configs", std::string(DORVEK_SOURCE_DIR) + "/server/web/configs"});
#endif
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = SpawnLogged(args, log.empty() ? data / "server.log" : log, {}, LoggedStreams::OutputAndError);
        // Ready once it accepts connections.
        for (int i = 0; i < 100 && pid_ > 0 && !Accepts(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~LocalWebServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;

    bool Running() const {
        return pid_ > 0 && Accepts();
    }
    int Port() const {
        return port_;
    }
    std::string BaseUrl() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/";
    }

  private:
    bool Accepts() const {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace dorvek::test
