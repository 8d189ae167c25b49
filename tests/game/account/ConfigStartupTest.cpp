/*
 * Runs the start-up step that downloads the remote configuration against a local HTTP server. A
 * test sets the server's status and body, starts the action as a task and steps engine frames
 * while the server answers, then checks caption, request count and parsed data. Success ends the
 * step after a short pause, failure retries, and a required update keeps it waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "framework/Core.h"
#include "framework/Loader.h"
#include "framework/localization/LocalKit.h"
#include "framework/online/Http.h"
#include "framework/storage/SecurePrefs.h"
#include "game/account/Config.h"
#include "tests/engine/net/LocalHttpServer.h"

namespace game {
namespace {

class ConfigStartup : public ::testing::Test {
  protected:
    void SetUp() override {
        Dorvek::SecurePrefs::SetKey(std::string_view("config-startup-key-0123456789"));
        engine::Engine::Init();
        Config::ResetForTests();
        Dorvek::Http::ResetForTests();
        ::setenv("DORVEK_ONLINE_DOMAIN", server.Url("/").c_str(), 1);
        Dorvek::Core::ResetForTests();
        Dorvek::Core::SetCheckInternetConnection(false);
    }
    void TearDown() override {
        // Tasks stop first, because an action may still be running, as in the update test, and it
        // must not outlive the HTTP and engine state it uses.
        engine::Tasks::StopAll();
        Dorvek::Http::ResetForTests();
        engine::Engine::Reset();
        ::unsetenv("DORVEK_ONLINE_DOMAIN");
        Dorvek::Core::ResetForTests();
        Config::ResetForTests();
        Dorvek::SecurePrefs::ResetForTests();
    }
    // Steps 1/20 s frames for `seconds` of real time on the engine clock, or until the action ends.
    void Run(double seconds) {
        // Four seconds take about 80 frames. The 1 ms sleep in each gives the server time to
        // answer, and state may still be null if no action was started.
        double end = engine::Time::RealtimeSinceStartup() + seconds;
        while (engine::Time::RealtimeSinceStartup() < end && !(state && state->done)) {
            engine::Engine::Step(0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::string Caption() { return Dorvek::Loader::Caption().value_or(""); }

    // Status is atomic, while body and lastTarget are guarded by m, because the handler shares
    // them with the test.
    std::atomic<int> status{200};
    std::string body = "{}";
    std::mutex m;
    std::string lastTarget;
    // Declared after the members its handler uses, so it is built after them and destroyed before
    // them.
    dorvek::test::LocalHttpServer server{[this](const dorvek::test::Request& req) {
        dorvek::test::Response res;
        {
            std::lock_guard lock(m);
            lastTarget = req.path + "?" + req.query;
            res.body = body;
        }
        res.status = status;
        return res;
    }};
    std::shared_ptr<engine::RoutineState> state;
};

TEST_F(ConfigStartup, AnEmptyObjectIsASuccessShownForOneSecond) {
    state = engine::Tasks::Run(Config::StartupAction(), "config");
    Run(0.5);
    EXPECT_FALSE(state->done);
    EXPECT_EQ(Caption(), Dorvek::Localization::LocalKit::Get("loader_config_succeed"));
    {
        std::lock_guard lock(m);
        // rfind from position 0 is a prefix test, which leaves the query free to vary.
        EXPECT_EQ(lastTarget.rfind("/configs/1/config.txt?", 0), 0u) << lastTarget;
    }
    Run(1.0);
    EXPECT_TRUE(state->done);
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_FALSE(Config::RemoteData().update);
}

TEST_F(ConfigStartup, FailuresRetryEveryFiveSecondsAndUpdateHoldsStartUp) {
    status = 500;
    state = engine::Tasks::Run(Config::StartupAction(), "config");
    // Shorter than the five-second retry gap, so only the first request has gone out.
    Run(4.0);
    EXPECT_EQ(Caption(), Dorvek::Localization::LocalKit::Get("loader_config_failed"));
    EXPECT_EQ(server.RequestCount(), 1);
    {
        std::lock_guard lock(m);
        // The body changes while the status is still 500, so no reply can pair 200 with the old
        // empty object, which would let start-up finish.
        body = R"({"update":true})";
    }
    status = 200;
    // Reaches 12 s in total: the retry at about 5 s gets the update, and no third request follows.
    Run(8.0);
    EXPECT_EQ(server.RequestCount(), 2);
    EXPECT_TRUE(Config::RemoteData().update);
    EXPECT_FALSE(state->done) << "a required update keeps start-up at this step";
}

}  // namespace
}  // namespace game
