// Challenges end to end: the real dorvek-web on 127.0.0.1 serving a configs folder of the test's own,
// and the game's account, profile and challenges screen, headless. A challenge's progress survives a
// restart, its reward is paid once (the server refuses a second claim, also from a profile that lost
// the claim), and a challenge the operators add to the file shows when the screen fetches the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Folders.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "framework/localization/Extensions.h"
#include "framework/online/Online.h"
#include "game/account/Account.h"
#include "game/gameplay/Challenges.h"
#include "game/menus/State_Challenges.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/Profile.h"
#include "game/records/PlayerStats.h"
#include "tests/support/LocalWebServer.h"
#include "tests/support/OnlineGame.h"

namespace {

namespace fs = std::filesystem;
using dorvek::test::Balance;
using dorvek::test::OnlineGame;
using game::Account;
using game::Challenges;
using game::Profile;

fs::path CopiedConfigs() {
    const fs::path to = engine::Folders::Cache() / "challenge-configs";
    fs::remove_all(to);
    fs::copy(fs::path(DORVEK_SOURCE_DIR) / "server" / "web" / "configs", to, fs::copy_options::recursive);
    return to;
}

class ChallengeFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(web_.Running()) << "dorvek-web did not start";
        game_.emplace(web_.BaseUrl());
        game::EconomyPopups::openConfirm = [this](const game::ConfirmRequest& r) {
            messages.push_back(r.text);
        };
        OnlineGame::UsePhone(engine::Folders::Cache() / "phone", "challenge-phone",
                             "challenge-flow-key-0123456789");
    }
    void TearDown() override {
        Challenges::ResetForTests();
        game_.reset();
    }
    // The game starting: stored account, login, saved game, and the challenge list it kept.
    static void Start() {
        ASSERT_NO_FATAL_FAILURE(OnlineGame::Start([] { Challenges::ResetForTests(); }));
        Challenges::LoadStored();
    }
    // The challenges screen once its download has answered, shown so its buttons take touches.
    static game::State_Challenges* OpenChallenges() {
        auto* s =
            dynamic_cast<game::State_Challenges*>(Dorvek::GameManager::OpenState("State_Challenges", false));
        if (!s) return nullptr;
        if (!OnlineGame::StepUntil([&] { return s->Fetched(); })) return nullptr;
        engine::Engine::Advance(1.2, 1.0f / 60.0f);
        return s;
    }
    static std::vector<std::string> ShownTitles(game::State_Challenges& s) {
        std::vector<std::string> titles;
        for (auto& row : s.rows)
            if (row.Get() && row.Get()->GetNode().ActiveInHierarchy())
                titles.push_back(row.Get()->titleLabel.Get()->GetText());
        return titles;
    }
    static engine::Button* ClaimButton(game::State_Challenges& s, std::size_t row) {
        engine::Button* b = s.rows.at(row).Get()->claimButton.Get();
        return b && b->GetNode().ActiveInHierarchy() ? b : nullptr;
    }
    // The player's tap on a row's claim button, then the wait for the server's answer.
    static void TapClaim(engine::Button& button) {
        const int before = Dorvek::Loading::Count();
        engine::UiSystem::Layout();
        engine::UiSystem::Tap(button.GetNode().GetComponent<engine::RectTransform>()->WorldRect().Center());
        ASSERT_EQ(Dorvek::Loading::Count(), before + 1) << "the tap did not claim";
        ASSERT_TRUE(OnlineGame::StepUntil([&] { return Dorvek::Loading::Count() == before; }, 10.0));
    }
    static std::string Persian(const std::string& text) {
        return Dorvek::Localization::Extensions::Persian(text);
    }

    const fs::path configs_ = CopiedConfigs();
    dorvek::test::LocalWebServer web_{engine::Folders::Cache() / "challenge-web",
                                      {"--configs", configs_.string()}};
    std::optional<OnlineGame> game_;
    std::vector<std::string> messages;
};

TEST_F(ChallengeFlow, ProgressSurvivesARestartAndTheRewardIsPaidOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    game::State_Challenges* screen = OpenChallenges();
    ASSERT_NE(screen, nullptr);
    ASSERT_GE(Challenges::List().size(), 1u);
    const game::Challenge hatTrick = Challenges::List()[0];
    ASSERT_EQ(hatTrick.kind, "soccer_goals_match");
    EXPECT_EQ(ShownTitles(*screen).front(), Persian(hatTrick.title));
    EXPECT_EQ(ClaimButton(*screen, 0), nullptr) << "nothing to claim before the goal";

    // A football match with the target's goals ends; the hook saves the profile locally, as here.
    game::PlayerStats match;
    match.soccer = hatTrick.target;
    ASSERT_TRUE(Challenges::RecordMission(game::MissionType::Soccer, match));
    Account::Save(nullptr, false);

    // A restart: the progress and the list come back from what the game stored.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(Challenges::Find(hatTrick.id), nullptr) << "the list was not kept";
    EXPECT_EQ(Challenges::Progress(hatTrick.id).progress, hatTrick.target);
    screen = OpenChallenges();
    ASSERT_NE(screen, nullptr);
    engine::Button* claim = ClaimButton(*screen, 0);
    ASSERT_NE(claim, nullptr) << "a done challenge offers its claim";
    const Balance before = Balance::Now();
    ASSERT_NO_FATAL_FAILURE(TapClaim(*claim));
    const Balance paid{before.money + hatTrick.coins, before.gold + hatTrick.gems,
                       before.keys + hatTrick.keys};
    EXPECT_EQ(Balance::Now(), paid) << Dorvek::Online::Error();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(hatTrick.title), std::string::npos) << messages[0];
    EXPECT_EQ(ClaimButton(*screen, 0), nullptr);
    EXPECT_TRUE(screen->rows[0].Get()->claimedMark.Get()->ActiveInHierarchy());

    // The claim is in the saved profile: after another restart it stays claimed and pays nothing.
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(Challenges::Progress(hatTrick.id).claimed);
    std::optional<Challenges::ClaimResult> result;
    Challenges::Claim(hatTrick.id, [&](Challenges::ClaimResult r) { result = r; });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, Challenges::ClaimResult::NotDone);

    // A profile that lost the claim (an older save put back) offers it again; the server refuses it.
    for (auto& r : Profile::Data().challenges)
        if (r.id == hatTrick.id) r.claimed = false;
    screen = OpenChallenges();
    ASSERT_NE(screen, nullptr);
    claim = ClaimButton(*screen, 0);
    ASSERT_NE(claim, nullptr);
    ASSERT_NO_FATAL_FAILURE(TapClaim(*claim));
    EXPECT_EQ(Dorvek::Online::Error(), "already_rewarded");
    EXPECT_EQ(Balance::Now(), paid);
    EXPECT_TRUE(Challenges::Progress(hatTrick.id).claimed);
    EXPECT_EQ(messages.back(), "challenges_already_claimed");
}

TEST_F(ChallengeFlow, AChallengeAddedToTheServersFileShowsWhenTheScreenFetchesTheList) {
    ASSERT_NO_FATAL_FAILURE(Start());
    game::State_Challenges* screen = OpenChallenges();
    ASSERT_NE(screen, nullptr);
    const std::vector<std::string> before = ShownTitles(*screen);
    ASSERT_FALSE(before.empty());
    const std::string added = "مسافر شب";
    ASSERT_EQ(std::find(before.begin(), before.end(), Persian(added)), before.end());

    // The operators edit the file while the server runs; no game update.
    {
        const fs::path file = configs_ / "1" / "challenges.txt";
        engine::Json list = engine::Json::parse(std::ifstream(file));
        list["challenges"].push_back({{"id", "night_rider"},
                                      {"kind", "coin_points"},
                                      {"target", 5},
                                      {"title", added},
                                      {"goal", "۵ سکه جمع کن"},
                                      {"coins", 50}});
        std::ofstream(file) << list.dump(2);
    }
    screen = OpenChallenges();
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> after = ShownTitles(*screen);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), Persian(added));
    // A challenge the operators add can be claimed as well: the server lists it from the same file.
    game::PlayerStats coins;
    coins.collectible = 5;
    Challenges::RecordMission(game::MissionType::Collectible, coins);
    std::optional<Challenges::ClaimResult> result;
    Challenges::Claim("night_rider", [&](Challenges::ClaimResult r) { result = r; });
    ASSERT_TRUE(OnlineGame::StepUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, Challenges::ClaimResult::Paid) << Dorvek::Online::Error();
}

}  // namespace
