/*
 * Starts a real web server for each test and points the game's client code at it, within one
 * process. SetUp picks the storage from the test parameter, starts the server, publishes its
 * address through DORVEK_ONLINE_DOMAIN and selects a first device. Tests then either call the
 * server directly or advance the engine with the Step helpers so that client requests can
 * progress. Client state is global, so it is reset on the way in and out, and these tests cannot
 * share a process in parallel. TearDown closes the client side before it stops the server.
 */
#pragma once
// The real web server (the library behind dorvek-web) on 127.0.0.1 and a free port, with SQLite in a
// temporary folder or a throwaway PostgreSQL, and the game's own client stack in a headless engine.
// The server clock is the fixture's, so league periods can roll over.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/FreePort.h"
#include "tests/support/ThrowawayPostgres.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Folders.h"
#include "engine/core/Time.h"
#include "engine/net/HttpTransfer.h"
#include "framework/Core.h"
#include "framework/online/Http.h"
#include "framework/online/Online.h"
#include "framework/storage/SecurePrefs.h"
#include "server/web/ServerLog.h"
#include "server/web/WebServer.h"

namespace dorvek::test {

namespace fs = std::filesystem;

inline fs::path MakeTempDir(const std::string& prefix) {
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer of
    // its own. On failure the result is an empty path.
    std::string templ = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    char* made = ::mkdtemp(templ.data());
    return made ? fs::path(made) : fs::path();
}

inline int FreePort() {
    return dorvek::test::FreeTcpPort();
}

using ThrowawayPostgres = dorvek::test::ThrowawayPostgres;

// Parameter: "sqlite" or "postgresql".
class WebFixture : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        dorvek::web::ServerLog::SetConsole(false);
        root = MakeTempDir("dorvek-web-it");
        dorvek::web::ServerSettings s;
        s.host = "127.0.0.1";
        // Port 0 lets the system choose a free port, so the address handed to the client is taken
        // from the server after Start.
        s.port = 0;
        s.dataDir = (root / "server").string();
        s.configsDir = std::string(DORVEK_SOURCE_DIR) + "/server/web/configs";
        s.passwordIterations = 100;
        s.threads = 4;
        if (GetParam() == "postgresql") {
            auto& pg = ThrowawayPostgres::ForTests();
            // A machine without PostgreSQL skips the test, while one that has it but cannot start
            // it fails. Either way SetUp ends here with no server made, and TearDown still runs,
            // which is why it tests the pointer.
            if (!pg.Available() && pg.Missing()) GTEST_SKIP() << "PostgreSQL cases skipped: " << pg.Why();
            ASSERT_TRUE(pg.Available()) << pg.Why();
            s.databaseUrl = pg.NewDatabaseUrl();
        }
        settings = s;
        server = std::make_unique<dorvek::web::WebServer>(s, [this] { return serverNow.load(); });
        ASSERT_TRUE(server->Start());

        engine::Engine::Init();
        Dorvek::Http::ResetForTests();
        Dorvek::Online::ResetForTests();
        ::setenv("DORVEK_ONLINE_DOMAIN", server->BaseUrl().c_str(), 1);
        Dorvek::Core::ResetForTests();
        Dorvek::Core::SetCheckInternetConnection(false);
        UseDevice("device-A");
    }
    void TearDown() override {
        Dorvek::Http::ResetForTests();
        engine::Engine::Reset();
        // Idle keep-alive connections would hold the server's workers until their time-out.
        engine::HttpTransfer::CloseIdleConnections();
        if (server) server->Stop();
        server.reset();
        ::unsetenv("DORVEK_ONLINE_DOMAIN");
        Dorvek::Core::ResetForTests();
        Dorvek::SecurePrefs::ResetForTests();
        std::error_code ec;
        fs::remove_all(root, ec);
        dorvek::web::ServerLog::SetConsole(true);
    }
    // Each device has its own data folder and device id; the web API's token goes with the device.
    void UseDevice(const std::string& name) {
        // The paths depend only on root and the name, so switching back to an earlier device finds
        // its files again; create_directories accepts folders that exist.
        fs::path data = root / name / "data", cache = root / name / "cache";
        fs::create_directories(data);
        fs::create_directories(cache);
        engine::Folders::Override(data, cache);
        Dorvek::Core::Instance().deviceId = name;
        Dorvek::SecurePrefs::SetKey(std::string_view("integration-key-0123456789"));
        Dorvek::Online::ResetForTests();
    }
    // Advances the engine until the condition holds and returns false once the real-time limit has
    // passed. The condition is tested first, so one that already holds costs no step. The short
    // sleep lets the server's threads work between steps.
    bool StepUntil(const std::function<bool()>& done, float dt = 1.0f / 60.0f, double maxRealSeconds = 15.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            engine::Engine::Step(dt);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }

    // Measures game time, not real time: 5 s at the default step is about 300 steps. There is no
    // real-time limit, so game time must be advancing or the call does not return.
    void StepFor(double gameSeconds, float dt = 1.0f / 60.0f) {
        double end = engine::Time::GameTime() + gameSeconds;
        while (engine::Time::GameTime() < end) {
            engine::Engine::Step(dt);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    fs::path root;
    dorvek::web::ServerSettings settings;
    // Atomic because the server's threads read it through the clock callback while a test moves
    // it. It is declared before server, so it is destroyed after it and the callback never
    // outlives its clock.
    std::atomic<std::int64_t> serverNow{1704067200 + 86400};
    std::unique_ptr<dorvek::web::WebServer> server;
};

}  // namespace dorvek::test
