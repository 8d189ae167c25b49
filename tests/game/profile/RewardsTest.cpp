/*
 * Checks how mission ranks, league places and weekly ranks turn into balances, analytics events
 * and reward popups. The fixture collects events and popup requests in vectors, while its helpers
 * set up the player list and the current mission. A test prepares these first, then triggers a
 * payout and compares what was paid with what was shown. The state involved is static, so it is
 * reset around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/RewardLogic.h"
#include "game/profile/Analytics.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/LeagueRewardLogic.h"
#include "game/profile/Profile.h"
#include "game/profile/ResourceCounters.h"
#include "game/session/PlayInfo.h"

namespace game {
namespace {

class RewardsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Profile::ResetForTests();
        Analytics::ResetForTests();
        EconomyPopups::ResetForTests();
        Analytics::OnEvent().Add([this](const AnalyticsEvent& e) { events.push_back(e); });
        // Replaces the popup opener with a recorder, so a payout can be inspected without any UI.
        // It captures the fixture, so TearDown has to reset it.
        EconomyPopups::openReward = [this](const RewardRequest& r) { popups.push_back(r); };
    }
    void TearDown() override {
        GameMissionLogic::ResetForTests();
        PlayInfo::ResetForTests();
        EconomyPopups::ResetForTests();
        Analytics::ResetForTests();
        Profile::ResetForTests();
    }
    // Players with these scores; the local player is the first.
    static void Session(std::vector<float> scores) {
        PlayInfo::players.clear();
        // The first entry is the shared local player itself, not a copy, so scores[0] lands on the
        // object that the payout code looks at.
        PlayInfo::players.push_back(PlayInfo::player);
        for (std::size_t i = 1; i < scores.size(); ++i)
            PlayInfo::players.push_back(std::make_shared<Player>());
        for (std::size_t i = 0; i < scores.size(); ++i) PlayInfo::players[i]->stats.score = scores[i];
    }
    // Runs the schedule at `second` of the cycle (room 0), so Current() is the mission there.
    static void RunAt(int second) {
        // The component dies at the end of this helper, but the mission it picked stays current,
        // because that is static state. TearDown clears it.
        GameMissionLogic logic;
        logic.UpdateMission(second, 0);
    }
    std::vector<AnalyticsEvent> events;
    std::vector<RewardRequest> popups;
};

TEST_F(RewardsTest, FreeDriveRewardsByRank) {
    const GameMission mission{MissionType::Soccer, 120, 100, 2, 3};
    GameMissionLogic::SetCurrentForTests(&mission);
    Session({0, 0, 0});
    struct Case {
        int rank;
        RewardLogic::Rewards rewards;
    };
    // With three players the coins and gold are multiplied by 3 - rank, and the keys drop by the
    // rank. Rank 1 gives 100 * 2 = 200 coins, 2 * 2 = 4 gold and 3 - 1 = 2 keys; rank 3 gives
    // nothing.
    for (const Case& c :
         {Case{0, {300, 6, 3, 0}}, Case{1, {200, 4, 2, 0}}, Case{2, {100, 2, 1, 0}}, Case{3, {0, 0, 0, 0}}}) {
        EXPECT_EQ(RewardLogic::ComputeRewardsByRank(c.rank), c.rewards) << c.rank;
    }
    // The logic was given the address of a local mission, so it must let go of it before this
    // function returns.
    GameMissionLogic::SetCurrentForTests(nullptr);
}

TEST_F(RewardsTest, LeaguePointsAreTwentyMinusRank) {
    PlayInfo::Reset(PlayInfo::Mode::League, nullptr);
    // The points are not cut off at zero: rank 20 gives 0 and rank 25 gives -5. No mission is set
    // in this test, so league points do not depend on one.
    for (int rank : {0, 3, 19, 20, 25}) {
        EXPECT_EQ(RewardLogic::ComputeRewardsByRank(rank), (RewardLogic::Rewards{0, 0, 0, 20 - rank}))
            << rank;
    }
}

TEST_F(RewardsTest, NoCurrentMissionPaysNothing) {
    EXPECT_EQ(RewardLogic::ComputeRewardsByRank(0), (RewardLogic::Rewards{}));
}

TEST_F(RewardsTest, FinishedCompetitionPaysTheLocalPlayer) {
    RunAt(1550);  // Basket: 5 coins, 1 gold, 3 keys
    // The local score of 2 is behind 5 and ahead of 1, which is rank 1 because mission ranks start
    // at 0.
    Session({2, 5, 1});
    const GameMission& rest = GameMissionLogic::Missions()[26];
    // The argument is the mission about to start. The payout and its "basket" label come from the
    // one that is still current, so this must run before the schedule moves on.
    RewardLogic::OnNextMission(rest);
    // Rank 1 of 3: twice the amounts, keys 3 - 1.
    EXPECT_EQ(Profile::Coins().value, 10);
    EXPECT_EQ(Profile::Gems().value, 2);
    EXPECT_EQ(Profile::Keys().value, 2);
    const std::vector<AnalyticsEvent> expected = {{"earned", "money", 10, "mission", "basket"},
                                                  {"earned", "gold", 2, "mission", "basket"},
                                                  {"earned", "key", 2, "mission", "basket"}};
    EXPECT_EQ(events, expected);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, RewardRequest::Title::Mission);
    EXPECT_EQ(popups[0].rank, 1);
    EXPECT_EQ(popups[0].coins, 10);
    EXPECT_EQ(popups[0].keys, 2);
    EXPECT_EQ(PlayInfo::earnedReward.money, 10);
}

TEST_F(RewardsTest, NothingForAZeroScoreOrACompetitionThatStarts) {
    RunAt(1550);
    Session({0, 5});
    RewardLogic::OnNextMission(GameMissionLogic::Missions()[26]);
    // Now the local score is above zero, so the kind of mission that follows is what stops the
    // payout.
    Session({4, 5});
    RewardLogic::OnNextMission(GameMissionLogic::Missions()[27]);  // the next competition: no payout
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(popups.empty());
    EXPECT_EQ(Profile::Coins().value, 0);
}

TEST_F(RewardsTest, AloneTheLocalPlayerEarnsTheAmountsOnce) {
    RunAt(45);  // Speedroad
    Session({1});
    RewardLogic::OnNextMission(GameMissionLogic::Missions()[2]);
    // One player at rank 0 gives a multiplier of 1, so the mission's amounts are paid unchanged.
    EXPECT_EQ(Profile::Coins().value, 5);
    EXPECT_EQ(Profile::Gems().value, 1);
    EXPECT_EQ(Profile::Keys().value, 1);
}

TEST_F(RewardsTest, LeagueSessionShowsOnlyTheScore) {
    RunAt(45);
    PlayInfo::Reset(PlayInfo::Mode::League, nullptr);
    Session({1, 9, 8, 7});
    RewardLogic::OnNextMission(GameMissionLogic::Missions()[2]);
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(popups.size(), 1u);
    // The local score of 1 is the lowest of four, so the rank is 3 and the points are 20 - 3 = 17.
    // They appear in the popup without any earning event.
    EXPECT_EQ(popups[0].score, 17);
    EXPECT_EQ(popups[0].coins + popups[0].gems + popups[0].keys, 0);
}

TEST_F(RewardsTest, ListensOnlyWhileEnabled) {
    RunAt(45);
    Session({1});
    {
        RewardLogic component;
        component.OnEnable();
        GameMissionLogic::OnNextMission().Invoke(GameMissionLogic::Missions()[2]);
        component.OnDisable();
        GameMissionLogic::OnNextMission().Invoke(GameMissionLogic::Missions()[2]);
    }
    // Two notifications were sent but the second came after OnDisable; had it been heard, the
    // balance would be 10.
    EXPECT_EQ(Profile::Coins().value, 5);
}

TEST_F(RewardsTest, WeeklyBands) {
    struct Case {
        int rank;
        bool available;
    };
    // Weekly ranks start at 1, unlike the mission ranks above. The last rewarded rank is 999999;
    // zero and negative ranks get nothing.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{10, true}, Case{101, true}, Case{999999, true},
                          Case{1000000, false}, Case{-4, false}}) {
        EXPECT_EQ(LeagueRewardLogic::IsRewardAvailable(c.rank), c.available) << c.rank;
    }
}

TEST_F(RewardsTest, WeeklyRewardPaysItsBand) {
    // Stands in for the on-screen key counter and records each animation request as start x,
    // amount and balance.
    struct FakeCounter : IResourceCounter {
        PriceCurrency Currency() const override { return PriceCurrency::Key; }
        void SetValue(int) override {}
        void AnimateFrom(ScreenPoint p, int amount, int balance) override {
            flown.push_back({p.x, amount, balance});
        }
        std::vector<std::tuple<float, int, int>> flown;
    } keys;
    // The registry receives the address of a local object, so the reset at the end of the test
    // must run before that object is destroyed.
    ResourceCounters::Register(&keys);
    // Wraps the key in brackets, which lets the popup check prove that the league name went
    // through localization.
    EconomyPopups::localize = [](const std::string& key) { return "<" + key + ">"; };

    LeagueRewardLogic::GetRewards(7, ScreenPoint{12, 30});
    const std::vector<AnalyticsEvent> expected = {{"earned", "money", 1500, "league", "rank_4_10"},
                                                  {"earned", "gold", 50, "league", "rank_4_10"},
                                                  {"earned", "key", 2, "league", "rank_4_10"}};
    EXPECT_EQ(events, expected);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, RewardRequest::Title::League);
    EXPECT_EQ(popups[0].leagueName, "<leagues_weekly_name>");
    EXPECT_EQ(popups[0].rank, 7);
    // The animation starts at the x of the given point. The balance is the one after the payout: 0
    // + 2 keys gives 2.
    EXPECT_EQ(keys.flown, (std::vector<std::tuple<float, int, int>>{{12.0f, 2, 2}}));

    events.clear();
    LeagueRewardLogic::GetRewards(60, ScreenPoint{});
    // This band pays no keys, and a zero amount raises no event, so two events remain.
    EXPECT_EQ(events, (std::vector<AnalyticsEvent>{{"earned", "money", 200, "league", "rank_51_100"},
                                                   {"earned", "gold", 5, "league", "rank_51_100"}}));
    events.clear();
    LeagueRewardLogic::GetRewards(0, ScreenPoint{});
    EXPECT_TRUE(events.empty());
    // The count stays at 2, from ranks 7 and 60: a rank outside the bands opens no popup either.
    EXPECT_EQ(popups.size(), 2u);
    ResourceCounters::ResetForTests();
}

}  // namespace
}  // namespace game
