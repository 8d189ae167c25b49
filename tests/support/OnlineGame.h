#pragma once
// A headless game against a real dorvek-web on loopback, for tests that walk the account, the
// profile and the screens end to end: the engine, the HTTP and web API clients pointed at the server,
// the Persian table and the main canvas; phones (a data folder, a device id and a prefs key each);
// and the game's start (stored account, login, saved game). What it set is reset when it goes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/Device.h"
#include "engine/core/Engine.h"
#include "engine/core/Folders.h"
#include "engine/input/Input.h"
#include "engine/net/HttpTransfer.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "framework/Core.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "framework/localization/LocalKit.h"
#include "framework/online/Http.h"
#include "framework/online/Online.h"
#include "framework/storage/SecurePrefs.h"
#include "game/account/Account.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/Profile.h"
#include "game/profile/ResourceCounters.h"

namespace dorvek::test {

// The player's three currencies, to compare before and after a payment.
struct Balance {
    int money = 0, gold = 0, keys = 0;
    static Balance Now() {
        return {game::Profile::Coins().value, game::Profile::Gems().value, game::Profile::Keys().value};
    }
    bool operator==(const Balance&) const = default;
};

class OnlineGame {
  public:
    explicit OnlineGame(const std::string& webBaseUrl) {
        engine::Engine::Init();
        Dorvek::Http::ResetForTests();
        Dorvek::Online::ResetForTests();
        ::setenv("DORVEK_ONLINE_DOMAIN", webBaseUrl.c_str(), 1);
        Dorvek::Core::ResetForTests();
        Dorvek::Core::SetCheckInternetConnection(false);
        engine::Input::SetScreenSize({1280, 720});
        Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
        canvas_ = engine::Node::Create("GameCanvas");
        Dorvek::GameManager::SetCanvas(canvas_->AddComponent<engine::Canvas>());
    }
    ~OnlineGame() {
        Dorvek::GameManager::ResetForTests();
        canvas_.reset();
        game::Account::ResetForTests();
        game::Profile::ResetForTests();
        game::EconomyPopups::ResetForTests();
        game::ResourceCounters::ResetForTests();
        engine::Device::ClearQuitRequest();
        Dorvek::Http::ResetForTests();
        engine::Engine::Reset();
        engine::HttpTransfer::CloseIdleConnections();
        ::unsetenv("DORVEK_ONLINE_DOMAIN");
        Dorvek::Core::ResetForTests();
        Dorvek::SecurePrefs::ResetForTests();
    }
    OnlineGame(const OnlineGame&) = delete;
    OnlineGame& operator=(const OnlineGame&) = delete;

    // A phone: data and cache folders of its own under `root`, its device id and prefs key.
    static void UsePhone(const std::filesystem::path& root, const std::string& deviceId,
                         std::string_view prefsKey) {
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "cache");
        engine::Folders::Override(root / "data", root / "cache");
        Dorvek::Core::Instance().deviceId = deviceId;
        Dorvek::SecurePrefs::SetKey(prefsKey);
        Dorvek::Online::ResetForTests();
    }

    // The game starting on the current phone: fresh account, profile and web clients (then
    // `prepare`, for what the test resets or plugs in on top), the stored account, the login and the
    // saved game. Fails fatally when the login or the saved game does not come.
    static void Start(const std::function<void()>& prepare = {}) {
        game::Account::ResetForTests();
        game::Profile::ResetForTests();
        Dorvek::Online::ResetForTests();
        Dorvek::Loading::ResetForTests();
        if (prepare) prepare();
        game::Account::LoadLocalData();
        bool loggedIn = false;
        game::Account::Login([&] { loggedIn = true; });
        ASSERT_TRUE(StepUntil([&] { return loggedIn; })) << "no login";
        bool loaded = false;
        game::Account::GetData([&](std::string json) {
            game::Profile::Deserialize(json);
            loaded = true;
        });
        ASSERT_TRUE(StepUntil([&] { return loaded; })) << "no saved game";
    }

    // Frames of 1/60 s until `done`, false after `maxRealSeconds` of real time.
    static bool StepUntil(const std::function<bool()>& done, double maxRealSeconds = 20.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            engine::Engine::Step(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

  private:
    std::shared_ptr<engine::Node> canvas_;
};

}  // namespace dorvek::test
