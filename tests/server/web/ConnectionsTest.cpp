// The real dorvek-web process under connections that hold on: ones that drip a header byte now and
// then, idle keep-alive ones, more than the connection limit. Honest requests are still answered at
// once, and each kind of holder is let go at its deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/LocalWebServer.h"
#include "tests/support/RawHttp.h"

namespace {

namespace fs = std::filesystem;
using dorvek::test::ConnectLoopback;
using dorvek::test::RawHttpConnection;

class Connections : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("dorvek-web-conn-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override {
        for (int fd : held)
            if (fd >= 0) ::close(fd);
        fs::remove_all(dir);
    }
    // Connections that each send a request's first bytes and then one more byte every `every` ms.
    void Drip(int count, int every) {
        for (int i = 0; i < count; ++i) {
            const int fd = ConnectLoopback(port);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(dorvek::test::SendAll(fd, "GET /connectivity-check HTTP/1.1\r\nX"));
            dripping.push_back(fd);
        }
        dripper = std::thread([this, every] {
            while (!stopDrip) {
                std::this_thread::sleep_for(std::chrono::milliseconds(every));
                for (int fd : dripping) ::send(fd, "x", 1, MSG_NOSIGNAL);
            }
        });
    }
    void StopDrip() {
        stopDrip = true;
        if (dripper.joinable()) dripper.join();
        held.insert(held.end(), dripping.begin(), dripping.end());
    }
    // Keep-alive connections that made one request and then wait.
    void Idle(int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = ConnectLoopback(port);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(dorvek::test::SendAll(fd, "GET /connectivity-check HTTP/1.1\r\nHost: x\r\n\r\n"));
            timeval wait{2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char reply[512];
            ASSERT_GT(::recv(fd, reply, sizeof reply, 0), 0) << "connection " << i << " got no answer";
            held.push_back(fd);
        }
    }
    // An honest login on a fresh connection: its time in milliseconds, or -1 when it got no answer.
    double HonestLoginMs(int timeoutMs = 1000) {
        RawHttpConnection c(port);
        std::string body;
        const auto start = std::chrono::steady_clock::now();
        const int status =
            c.Exchange(dorvek::test::PostRequest("/login.php", "", R"({"game_id":"g","device_id":"honest"})"),
                       body, timeoutMs);
        if (status != 200 || body.find(R"("msg":"ok")") == std::string::npos) return -1;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    fs::path dir;
    int port = 0;
    std::vector<int> held, dripping;
    std::thread dripper;
    std::atomic<bool> stopDrip{false};
};

TEST_F(Connections, SlowDripAndIdleConnectionsDoNotHoldAnHonestRequestUp) {
    // The default eight threads: before connections stopped holding a thread each, 16 of these held
    // every one of them and the honest request waited for their time-out.
    dorvek::test::LocalWebServer server(dir / "data");
    ASSERT_TRUE(server.Running());
    port = server.Port();
    Drip(16, 200);
    Idle(16);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 3; ++i) {
        const double ms = HonestLoginMs();
        EXPECT_GE(ms, 0) << "an honest request got no answer within a second";
        EXPECT_LT(ms, 1000);
    }
    StopDrip();
}

TEST_F(Connections, EachKindOfHolderIsClosedAtItsDeadline) {
    dorvek::test::LocalWebServer server(dir / "data", {"--header-seconds", "1", "--body-seconds", "1",
                                                       "--idle-seconds", "1", "--max-connections", "16"});
    ASSERT_TRUE(server.Running());
    port = server.Port();

    // A head that keeps coming a byte at a time is cut off at its deadline, however lively.
    Drip(1, 100);
    const int drip = dripping.front();
    EXPECT_TRUE(dorvek::test::ClosedWithin(drip, 2500));
    StopDrip();

    // A body that stops coming.
    const int body = ConnectLoopback(port);
    ASSERT_TRUE(dorvek::test::SendAll(body, "POST /login.php HTTP/1.1\r\nContent-Length: 100\r\n\r\n{"));
    held.push_back(body);
    EXPECT_TRUE(dorvek::test::ClosedWithin(body, 2500));

    // An idle keep-alive connection.
    Idle(1);
    EXPECT_TRUE(dorvek::test::ClosedWithin(held.back(), 2500));

    // At the connection limit a newcomer closes the longest-idle connection and is served.
    const std::size_t before = held.size();
    Idle(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // strictly the longest idle
    Idle(15);
    const int oldest = held[before];
    EXPECT_GE(HonestLoginMs(), 0);
    EXPECT_TRUE(dorvek::test::ClosedWithin(oldest, 500));
}

}  // namespace
