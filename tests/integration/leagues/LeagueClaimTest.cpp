// Last period's league reward, end to end: the real dorvek-web on 127.0.0.1 with a one-minute league
// period that ends a few seconds into the test, and the game's own account and league clients with the
// real leagues screen, headless. The reward is paid once; a second claim is refused and pays nothing,
// and so is a claim from a reinstalled game that got its account back through the transfer.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Engine.h"
#include "engine/core/Folders.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "framework/online/Online.h"
#include "game/account/Account.h"
#include "game/gameplay/GameLogic_League.h"
#include "game/menus/State_Leagues.h"
#include "game/profile/LeagueRewardLogic.h"
#include "game/profile/Profile.h"
#include "game/session/PlaySession.h"
#include "tests/support/LocalWebServer.h"
#include "tests/support/OnlineGame.h"

namespace {

namespace fs = std::filesystem;
using Dorvek::Online;
using dorvek::test::Balance;
using dorvek::test::OnlineGame;
using game::Account;
using game::Profile;

// The running period ends this many seconds after the server starts: time to log in and post a score.
constexpr std::int64_t kPeriodEndsIn = 10;
constexpr int kScore = 17;

class LeagueClaim : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(web_.Running()) << "dorvek-web did not start";
        game_.emplace(web_.BaseUrl());
        game::GameLogic_League::ResetForTests();
        // The league record comes through the play session's league service: the web API's.
        session_ = std::make_unique<game::PlaySession>();
    }
    void TearDown() override {
        session_.reset();
        game::GameLogic_League::ResetForTests();
        game_.reset();
    }

    // A phone: its own data folder and device id.
    void UseDevice(const std::string& name) {
        OnlineGame::UsePhone(phones_ / name, name, "league-claim-key-0123456789");
    }
    // The game starting on the current phone: stored account, login, saved game, empty league cache.
    void Start() {
        OnlineGame::Start([this] {
            Account::showConfirm = [this](const std::string& key, std::function<void()> onClose) {
                popups.push_back(key);
                closePopup = std::move(onClose);
            };
            game::GameLogic_League::ResetForTests();
        });
    }
    // The leagues screen once its record has arrived.
    static game::State_Leagues* OpenLeagues() {
        auto* s = dynamic_cast<game::State_Leagues*>(Dorvek::GameManager::OpenState("State_Leagues", false));
        if (!s) return nullptr;
        // Its leaderboard loads behind a loading popup that takes every touch until the board's
        // reply, which comes after the league's info: wait for both before tapping.
        if (!OnlineGame::StepUntil(
                [&] { return s->Current() != nullptr && Dorvek::Loading::Instance() == nullptr; }))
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
        ASSERT_TRUE(OnlineGame::StepUntil([&] { return Dorvek::Loading::Count() == before; }, 10.0));
    }

    const fs::path phones_ = engine::Folders::Cache() / "phones";
    const std::int64_t periodEnd_ = std::int64_t(std::time(nullptr)) + kPeriodEndsIn;
    dorvek::test::LocalWebServer web_{
        engine::Folders::Cache() / "league-web",
        {"--league-epoch", std::to_string(periodEnd_), "--league-duration", "60"}};
    std::optional<OnlineGame> game_;
    std::unique_ptr<game::PlaySession> session_;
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
    ASSERT_TRUE(OnlineGame::StepUntil([&] { return posted.has_value(); }));
    ASSERT_LT(std::int64_t(std::time(nullptr)), periodEnd_)
        << "the score reached the server after the period";
    // The period ends; the next start sees its result.
    ASSERT_TRUE(OnlineGame::StepUntil([&] { return std::int64_t(std::time(nullptr)) > periodEnd_; },
                                      kPeriodEndsIn + 5));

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
    ASSERT_TRUE(OnlineGame::StepUntil([&] { return !(Balance::Now() == before); }, 10.0)) << Online::Error();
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
    ASSERT_TRUE(OnlineGame::StepUntil([&] { return !popups.empty(); }));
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
