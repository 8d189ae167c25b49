#pragma once
// Frames for the HTTP and web API tests: a headless engine stepped with a fixed game-time step while
// the real network (a local server on 127.0.0.1) runs at its own pace.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "framework/Core.h"
#include "framework/online/Http.h"
#include "framework/online/Online.h"

class OnlineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Init();
        Dorvek::Http::ResetForTests();
        Dorvek::Online::ResetForTests();
        Dorvek::Core::ResetForTests();
        // The probe has its own test; elsewhere it would only add requests to the servers' counts.
        Dorvek::Core::SetCheckInternetConnection(false);
    }
    void TearDown() override {
        Dorvek::Http::ResetForTests();
        engine::Engine::Reset();
        ::unsetenv("DORVEK_ONLINE_DOMAIN");
        Dorvek::Core::ResetForTests();
    }
    // Points the web API at `base` (ending in "/").
    void UseDomain(const std::string& base) {
        ::setenv("DORVEK_ONLINE_DOMAIN", base.c_str(), 1);
        Dorvek::Core::ResetForTests();
        Dorvek::Core::SetCheckInternetConnection(false);
    }
    // Steps frames of `dt` game seconds until `done` or `maxRealSeconds` of real time have passed.
    bool StepUntil(const std::function<bool()>& done, float dt = 1.0f / 60.0f, double maxRealSeconds = 10.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            engine::Engine::Step(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Steps frames for `gameSeconds` of game time.
    void StepFor(double gameSeconds, float dt = 1.0f / 60.0f) {
        double end = engine::Time::GameTime() + gameSeconds;
        while (engine::Time::GameTime() < end) {
            engine::Engine::Step(dt);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
};
