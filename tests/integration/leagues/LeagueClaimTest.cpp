// Last period's league reward, end to end: the real dorvek-web on 127.0.0.1 with a one-minute league
// period that ends a few seconds into the test, and the game's own account and league clients with the
// real leagues screen, headless. The reward is paid once; a second claim is refused and pays nothing,
// and so is a claim from a reinstalled game that got its account back through the transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Engine.h"
#include "engine/core/Folders.h"
#include "engine/input/Input.h"
#include "engine/net/HttpTransfer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "framework/Core.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "framework/localization/LocalKit.h"
#include "framework/online/Http.h"
#include "framework/online/Online.h"
#include "framework/storage/SecurePrefs.h"
#include "game/account/Account.h"
#include "game/gameplay/GameLogic_League.h"
#include "game/menus/State_Leagues.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/LeagueRewardLogic.h"
#include "game/profile/Profile.h"
#include "game/profile/ResourceCounters.h"
#include "game/session/PlaySession.h"
#include "tests/support/LocalWebServer.h"

namespace {

namespace fs = std::filesystem;
using Dorvek::Online;
using game::Account;
using game::Profile;

// The running period ends this many seconds after the server starts: time to log in and post a score.
constexpr std::int64_t kPeriodEndsIn = 10;
constexpr int kScore = 17;

struct Balance {
    int money = 0, gold = 0, keys = 0;
    static Balance Now() { return {Profile::Coins().value, Profile::Gems().value, Profile::Keys().value}; }
    bool operator==(const Balance&) const = default;
};

class LeagueClaim : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(web_.Running()) << "dorvek-web did not start";
        engine::Engine::Init();
        Dorvek::Http::ResetForTests();
        Dorvek::Online::ResetForTests();
        ::setenv("DORVEK_ONLINE_DOMAIN", web_.BaseUrl().c_str(), 1);
        Dorvek::Core::ResetForTests();
        Dorvek::Core::SetCheckInternetConnection(false);
        game::GameLogic_League::ResetForTests();
        engine::Input::SetScreenSize({1280, 720});
        Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
        // The league record comes through the play session's league service: the web API's.
        session_ = std::make_unique<game::PlaySession>();
        canvas_ = engine::Node::Create("GameCanvas");
        Dorvek::GameManager::SetCanvas(canvas_->AddComponent<engine::Canvas>());
    }
    void TearDown() override {
        Dorvek::GameManager::ResetForTests();
        canvas_.reset();
        session_.reset();
        Account::ResetForTests();
        Profile::ResetForTests();
        game::GameLogic_League::ResetForTests();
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

    // A phone: its own data folder and device id.
    void UseDevice(const std::string& name) {
        const fs::path root = phones_ / name;
        fs::create_directories(root / "data");
        fs::create_directories(root / "cache");
        engine::Folders::Override(root / "data", root / "cache");
        Dorvek::Core::Instance().deviceId = name;
        Dorvek::SecurePrefs::SetKey(std::string_view("league-claim-key-0123456789"));
        Dorvek::Online::ResetForTests();
    }
    // The game starting on the current phone: stored account, login, saved game, empty league cache.
    void Start() {
        Account::ResetForTests();
        Account::showConfirm = [this](const std::string& key, std::function<void()> onClose) {
            popups.push_back(key);
            closePopup = std::move(onClose);
        };
        Profile::ResetForTests();
        Dorvek::Online::ResetForTests();
        game::GameLogic_League::ResetForTests();
        Dorvek::Loading::ResetForTests();
        Account::LoadLocalData();
        bool loggedIn = false;
        Account::Login([&] { loggedIn = true; });
        ASSERT_TRUE(StepUntil([&] { return loggedIn; })) << "no login";
        bool loaded = false;
        Account::GetData([&](std::string json) {
            Profile::Deserialize(json);
            loaded = true;
        });
        ASSERT_TRUE(StepUntil([&] { return loaded; })) << "no saved game";
    }
    static bool StepUntil(const std::function<bool()>& done, double maxRealSeconds = 20.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            engine::Engine::Step(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The leagues screen once its record has arrived.
    static game::State_Leagues* OpenLeagues() {
        auto* s = dynamic_cast<game::State_Leagues*>(Dorvek::GameManager::OpenState("State_Leagues", false));
        if (!s) return nullptr;
        // Its leaderboard loads behind a loading popup that takes every touch until the board's
        // reply, which comes after the league's info: wait for both before tapping.
        if (!StepUntil([&] { return s->Current() != nullptr && Dorvek::Loading::Instance() == nullptr; }))
            return nullptr;
        engine::Engine::Advance(1.2, 1.0f / 60.0f);  // shown: its buttons take touches
        return s;
    }
    static bool ClaimShown(game::State_Leagues& s) {
        return s.rewardButton.Get() && s.rewardButton.Get()->GetNode().ActiveInHierarchy();
    }
    // Claims through the screen and waits for the server's answer (the loading indicator goes).
    static void Claim(game::State_Leagues& s) {
        const int before = Dorvek::Loading::Count();
        s.ClaimReward();
        ASSERT_EQ(Dorvek::Loading::Count(), before + 1);
        ASSERT_TRUE(StepUntil([&] { return Dorvek::Loading::Count() == before; }, 10.0));
    }

    const fs::path phones_ = engine::Folders::Cache() / "phones";
    const std::int64_t periodEnd_ = std::int64_t(std::time(nullptr)) + kPeriodEndsIn;
    dorvek::test::LocalWebServer web_{
        engine::Folders::Cache() / "league-web",
        {"--league-epoch", std::to_string(periodEnd_), "--league-duration", "60"}};
    std::unique_ptr<game::PlaySession> session_;
    std::shared_ptr<engine::Node> canvas_;
    std::vector<std::string> popups;
    std::function<void()> closePopup;
};

TEST_F(LeagueClaim, LastPeriodsRewardIsPaidOnceEvenAfterAReinstall) {
    UseDevice("phone");
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string username = Account::Username(), password = Account::Password();
    std::optional<int> posted;
    Online::League::SetScore("total", 0, kScore, Online::League::Salt(), [&](bool ok, int v) {
        if (ok) posted = v;
    });
    ASSERT_TRUE(StepUntil([&] { return posted.has_value(); }));
    ASSERT_LT(std::int64_t(std::time(nullptr)), periodEnd_)
        << "the score reached the server after the period";
    // The period ends; the next start sees its result.
    ASSERT_TRUE(StepUntil([&] { return std::int64_t(std::time(nullptr)) > periodEnd_; }, kPeriodEndsIn + 5));

    game::State_Leagues* screen = OpenLeagues();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Current()->end_rank, 1);
    ASSERT_TRUE(ClaimShown(*screen));
    const game::LeagueRewardLogic::Reward* band = game::LeagueRewardLogic::FindBand(1);
    ASSERT_NE(band, nullptr);
    const Balance before = Balance::Now();
    // The player's tap on the claim button.
    engine::UiSystem::Layout();
    engine::UiSystem::Tap(
        screen->rewardButton.Get()->GetNode().GetComponent<engine::RectTransform>()->WorldRect().Center());
    ASSERT_TRUE(StepUntil([&] { return !(Balance::Now() == before); }, 10.0)) << Online::Error();
    EXPECT_EQ(Balance::Now(),
              (Balance{before.money + band->money, before.gold + band->golds, before.keys + band->keys}));
    EXPECT_FALSE(ClaimShown(*screen));

    // A second claim for the same period (as from a screen that still shows the reward) is refused.
    const Balance paid = Balance::Now();
    screen->Current()->end_rank = 1;
    ASSERT_NO_FATAL_FAILURE(Claim(*screen));
    EXPECT_EQ(Online::Error(), "already_rewarded");
    EXPECT_EQ(Balance::Now(), paid);

    // The next run asks the server again: nothing left to claim.
    game::GameLogic_League::ResetForTests();
    screen = OpenLeagues();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Current()->end_rank, 0);
    EXPECT_FALSE(ClaimShown(*screen));

    // A reinstall: a fresh data folder and a new account, then the old one moved back by its username
    // and password; its claim is refused as well.
    UseDevice("phone-reinstalled");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(Account::Username(), username);
    Account::Transfer(username, password);
    ASSERT_TRUE(StepUntil([&] { return !popups.empty(); }));
    ASSERT_EQ(popups.back(), "transferred_need_close");
    ASSERT_TRUE(closePopup);
    closePopup();
    engine::Device::ClearQuitRequest();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Account::Username(), username);
    screen = OpenLeagues();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Current()->score, 0);
    EXPECT_EQ(screen->Current()->end_rank, 0);
    EXPECT_FALSE(ClaimShown(*screen));
    const Balance restored = Balance::Now();
    screen->Current()->end_rank = 1;
    ASSERT_NO_FATAL_FAILURE(Claim(*screen));
    EXPECT_EQ(Online::Error(), "already_rewarded");
    EXPECT_EQ(Balance::Now(), restored);
}

}  // namespace
