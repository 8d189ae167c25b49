// The built dorvek-realtime binary: it serves on the port it reports, prints its counters on
// SIGUSR1 and at exit, and stops cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "framework/network/Messenger.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <typename Pred>
bool WaitFor(Pred pred, int ms = 5000) {
    for (int i = 0; i < ms / 10; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

}  // namespace

TEST(RealtimeDaemon, ServesReportsCountersAndStopsOnSigterm) {
    const std::string binary = DORVEK_BINARY_DIR "/dorvek-realtime";
    ASSERT_TRUE(std::filesystem::exists(binary)) << binary;
    const auto log =
        std::filesystem::temp_directory_path() / ("realtime-daemon-" + std::to_string(::getpid()) + ".log");

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The daemon must not outlive a test that failed half-way.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::execl(binary.c_str(), binary.c_str(), "--listen", "127.0.0.1:0", "--rooms", "4",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    struct Reaper {
        pid_t pid;
        bool done = false;
        ~Reaper() {
            if (done) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{pid};

    std::uint16_t port = 0;
    ASSERT_TRUE(WaitFor([&] {
        const std::string text = ReadAll(log);
        const auto at = text.find("listening on 127.0.0.1:");
        if (at == std::string::npos) return false;
        port = static_cast<std::uint16_t>(std::stoi(text.substr(at + 23)));
        return true;
    }));

    Dorvek::Network::Internal::Messenger messenger;
    const std::vector<std::uint8_t> device(32, 'D');
    messenger.Start(device, {0x7F000001u, port}, nullptr);
    messenger.Login(nullptr);
    ASSERT_TRUE(WaitFor([&] {
        messenger.Update(0.01f);
        return messenger.Loggedin();
    }));
    messenger.JoinRoom(-1, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        messenger.Update(0.01f);
        return messenger.Room() >= 0;
    }));

    ::kill(pid, SIGUSR1);
    EXPECT_TRUE(WaitFor([&] { return ReadAll(log).find("counters sessions=1") != std::string::npos; }));
    messenger.Stop();  // logs out
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    reaper.done = true;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("login id=0"), std::string::npos);
    EXPECT_NE(text.find("join id=0"), std::string::npos);
    EXPECT_NE(text.find("stopping sessions="), std::string::npos);
    EXPECT_NE(text.find("logins=1"), std::string::npos);
    std::filesystem::remove(log);
}
