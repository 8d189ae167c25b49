// Challenges in the game: the remote list as it is read (hostile entries left out), progress from the
// statistics of the missions that end, through the real schedule hook, and its record in the saved
// game's own form.
#include "game/gameplay/Challenges.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Json.h"
#include "framework/storage/SecurePrefs.h"
#include "game/account/Account.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/PlaygroundRoutes.h"
#include "game/profile/Profile.h"
#include "game/session/PlayInfo.h"

namespace game {
namespace {

// Builds an entry that is valid in each field the tests do not vary. A test that spoils one field
// afterwards therefore knows which field got the entry refused.
engine::Json Entry(const std::string& id, const std::string& kind, int target) {
    return {{"id", id},      {"kind", kind}, {"target", target}, {"title", "عنوان"},
            {"goal", "هدف"}, {"coins", 100}, {"gems", 2},        {"keys", 1}};
}

std::string ListText(const engine::Json& entries) {
    return engine::Json{{"challenges", entries}}.dump();
}

class ChallengesTest : public ::testing::Test {
  protected:
    // Profile, Challenges and Account are reached through static calls, so anything one test
    // leaves in them would show up in the next.
    void SetUp() override {
        Profile::ResetForTests();
        Challenges::ResetForTests();
        Account::ResetForTests();
        Dorvek::SecurePrefs::SetKey(std::string_view("challenges-test-key-0123456789"));
    }
    // GameMissionLogic and PlayInfo are reset only here, so each test relies on the previous one's
    // teardown for a clean schedule and player.
    void TearDown() override {
        Challenges::ResetForTests();
        GameMissionLogic::ResetForTests();
        PlayInfo::ResetForTests();
        Profile::ResetForTests();
        Account::ResetForTests();
        Dorvek::SecurePrefs::ResetForTests();
    }
    // The order matters: tests read List()[0] as "goals", [1] as "drift" and [4] as "fast". A
    // failed ASSERT here ends only this helper, and the calling test runs on.
    static void UseAllKinds() {
        ASSERT_TRUE(Challenges::SetList(
            ListText({Entry("goals", "soccer_goals_match", 3), Entry("drift", "drift_points", 500),
                      Entry("coins", "coin_points", 20), Entry("road", "road_checkpoints", 10),
                      Entry("fast", "speedroad_seconds", 55)})));
    }
    static int ProgressOf(const std::string& id) { return Challenges::Progress(id).progress; }
    // The cycle second a mission of `type` starts at.
    static int StartOf(MissionType type) {
        for (const auto& m : GameMissionLogic::Missions())
            if (m.Type == type) return m.StartTime;
        // The schedule test checks for this before use, because callers add 1 and -1 + 1 would
        // quietly run second 0.
        return -1;
    }
    // The logic object lives for one update only. Tests read the outcome later through the static
    // GameMissionLogic::Current(), so the mission has to outlast it.
    static void RunAt(int second) {
        GameMissionLogic logic;
        logic.UpdateMission(second, 0);
    }
};

TEST_F(ChallengesTest, AListLeavesOutWhatItCannotShowAndABrokenOneChangesNothing) {
    // The next three entries start out valid and have one field spoiled each: a title too long,
    // negative coins, and a string where a number belongs.
    engine::Json longTitle = Entry("long", "coin_points", 5);
    longTitle["title"] = std::string(400, 'x');
    engine::Json negative = Entry("negative", "coin_points", 5);
    negative["coins"] = -1;
    engine::Json wrongType = Entry("typed", "coin_points", 5);
    wrongType["target"] = "five";
    // Twelve entries go in and two come out, yet SetList still returns true: a bad entry costs
    // only itself. "second" stands last to show that reading goes on past the bad ones.
    ASSERT_TRUE(Challenges::SetList(ListText(
        {Entry("kept", "coin_points", 5), Entry("Bad Id!", "coin_points", 5), Entry("", "coin_points", 5),
         Entry("future", "fly_a_plane", 5), Entry("zero", "coin_points", 0),
         Entry("huge", "coin_points", 2000000), longTitle, negative, wrongType,
         Entry("kept", "drift_points", 9), "not an object", Entry("second", "drift_points", 9)})));
    ASSERT_EQ(Challenges::List().size(), 2u);
    EXPECT_EQ(Challenges::List()[0].id, "kept");
    EXPECT_EQ(Challenges::List()[0].kind, "coin_points") << "the first of a repeated id counts";
    EXPECT_EQ(Challenges::List()[1].id, "second");

    // In turn: no text, a cut-off object, an array at the top, "challenges" that is not an array,
    // no "challenges" at all, and bytes that are not UTF-8.
    for (const char* broken : {"", "{", "[]", R"({"challenges": {}})", R"({"other": []})", "\xff\xfe"})
        EXPECT_FALSE(Challenges::SetList(broken)) << broken;
    EXPECT_EQ(Challenges::List().size(), 2u) << "a broken download keeps the list in force";

    // A list that is too long is cut, not refused. Nine entries show this only while MaxChallenges
    // is below nine, so raising the limit means adding entries here.
    engine::Json many = engine::Json::array();
    for (int i = 0; i < 9; ++i) many.push_back(Entry("c" + std::to_string(i), "coin_points", 5));
    ASSERT_TRUE(Challenges::SetList(ListText(many)));
    EXPECT_EQ(Challenges::List().size(), Challenges::MaxChallenges);
}

TEST_F(ChallengesTest, EachKindMeasuresItsMissionAndStopsAtItsGoal) {
    UseAllKinds();
    struct Step {
        MissionType mission;
        PlayerStats stats;
    };
    // Each step gets a fresh PlayerStats with only the named figures set, so nothing carries over
    // from the step before.
    auto stats = [](auto set) {
        PlayerStats s;
        set(s);
        return s;
    };
    const Step steps[] = {
        {MissionType::Soccer, stats([](PlayerStats& s) { s.soccer = 2; })},
        {MissionType::Soccer, stats([](PlayerStats& s) { s.soccer = 1; })},  // a worse match: the best stays
        {MissionType::Drift, stats([](PlayerStats& s) { s.drift = 320.7f; })},
        {MissionType::Drift, stats([](PlayerStats& s) { s.drift = 320.0f; })},  // summed, up to the goal
        {MissionType::Collectible, stats([](PlayerStats& s) { s.collectible = 7; })},
        {MissionType::Collectible, stats([](PlayerStats& s) { s.collectible = 6; })},
        {MissionType::Speedroad, stats([](PlayerStats& s) { s.checkpoints = 6; })},
        // Figures of other missions count for nothing: the statistic belongs to its own mission.
        {MissionType::Basket, stats([](PlayerStats& s) { s.soccer = 9, s.drift = 900, s.collectible = 90; })},
        {MissionType::SpeedroadReverse, stats([](PlayerStats& s) { s.checkpoints = 20; })},
    };
    for (const Step& s : steps) Challenges::RecordMission(s.mission, s.stats);
    // Soccer keeps the better of 2 and 1. Drift adds 320.7 and 320.0, which passes 500 and stops
    // there. Coins add 7 and 6, still short of their 20.
    EXPECT_EQ(ProgressOf("goals"), 2);
    EXPECT_EQ(ProgressOf("drift"), 500);
    EXPECT_EQ(ProgressOf("coins"), 13);
    EXPECT_EQ(ProgressOf("road"), 6);
    EXPECT_FALSE(Challenges::IsDone(Challenges::List()[0]));
    EXPECT_TRUE(Challenges::IsDone(Challenges::List()[1]));

    // The fastest finish counts; the goal is reached at the target or below.
    const Challenge& fast = Challenges::List()[4];
    // Zero is what a challenge without a finish reads as, and it would beat every real time, so it
    // is refused as a finish.
    EXPECT_FALSE(Challenges::RecordSpeedroadFinish(0));
    // With a target of 55 seconds, 58 is recorded but does not complete the challenge. 60 is
    // slower than 58 and is ignored, and 55 meets the target exactly.
    EXPECT_TRUE(Challenges::RecordSpeedroadFinish(58));
    EXPECT_FALSE(Challenges::IsDone(fast));
    EXPECT_FALSE(Challenges::RecordSpeedroadFinish(60)) << "a slower finish moves nothing";
    EXPECT_TRUE(Challenges::RecordSpeedroadFinish(55));
    EXPECT_TRUE(Challenges::IsDone(fast));
    EXPECT_EQ(ProgressOf("fast"), 55);

    // A claimed challenge is finished with: its record no longer moves.
    for (auto& r : Profile::Data().challenges)
        if (r.id == "coins") r.claimed = true;
    // 13 + 5 = 18 would still be under the target of 20, so it is the claim that blocks the record
    // here, not the cap.
    PlayerStats more;
    more.collectible = 5;
    EXPECT_FALSE(Challenges::RecordMission(MissionType::Collectible, more));
    EXPECT_EQ(ProgressOf("coins"), 13);
}

TEST_F(ChallengesTest, TheScheduleRecordsTheLocalPlayersMatchWhenItEnds) {
    UseAllKinds();
    // This ties the end of a scheduled mission to the challenge records. The test itself never
    // calls RecordMission.
    Challenges::HookMissions();
    PlayInfo::players = {PlayInfo::player};
    const int soccer = StartOf(MissionType::Soccer);
    ASSERT_GE(soccer, 0);
    RunAt(soccer + 1);
    ASSERT_EQ(GameMissionLogic::Current()->Type, MissionType::Soccer);
    // The figure is set while the match is current, and it has to be there when the update past
    // EndTime closes the match and records it.
    PlayInfo::player->stats.soccer = 3;
    EXPECT_EQ(ProgressOf("goals"), 0) << "counted when the match ends, not while it runs";
    RunAt(GameMissionLogic::Current()->EndTime + 1);
    EXPECT_EQ(ProgressOf("goals"), 3);
    EXPECT_TRUE(Challenges::IsDone(Challenges::List()[0]));
}

TEST_F(ChallengesTest, ASpeedroadRaceFinishesAtTheRoadsLastCheckpointOncePerRace) {
    UseAllKinds();
    PlayInfo::players = {PlayInfo::player};
    const auto* road = PlaygroundRoutes::Get().Road("Speedroad");
    ASSERT_NE(road, nullptr);
    // The finish is the index of the road's last point, not the number of points: a road of 12
    // points is finished at checkpoint 11.
    const int last = static_cast<int>(road->size()) - 1;
    RunAt(StartOf(MissionType::Speedroad) + 1);
    ASSERT_EQ(GameMissionLogic::Current()->Type, MissionType::Speedroad);
    PlayInfo::player->stats.checkpoints = last - 1;
    EXPECT_FALSE(Challenges::CheckSpeedroadFinish());
    EXPECT_EQ(ProgressOf("fast"), 0);
    PlayInfo::player->stats.checkpoints = last;
    EXPECT_TRUE(Challenges::CheckSpeedroadFinish());
    EXPECT_GT(ProgressOf("fast"), 0);
    // The checkpoint figure has not changed since the finish, so only the memory of that finish
    // can turn this call down.
    EXPECT_FALSE(Challenges::CheckSpeedroadFinish()) << "one finish per race";
    // Another road's race is not the Speedroad's.
    RunAt(StartOf(MissionType::SpeedroadReverse) + 1);
    PlayInfo::player->stats.checkpoints = last;
    EXPECT_FALSE(Challenges::CheckSpeedroadFinish());
}

TEST_F(ChallengesTest, ProgressTravelsInTheSavedGameAndOldSavesReadWithout) {
    UseAllKinds();
    PlayerStats s;
    s.soccer = 3;
    Challenges::RecordMission(MissionType::Soccer, s);
    for (auto& r : Profile::Data().challenges)
        if (r.id == "goals") r.claimed = true;
    // `s` still holds soccer = 3, which a drift mission ignores. The profile now has one claimed
    // record and one in progress, so both kinds make the trip.
    s.drift = 120;
    Challenges::RecordMission(MissionType::Drift, s);
    // A copy, since the reset below empties the profile it is compared with.
    const auto before = Profile::Data().challenges;

    const std::string saved = Account::ConvertProfileDataToPrivateData();
    // Without this reset the comparison would pass even if nothing had been read back.
    Profile::ResetForTests();
    Profile::Deserialize(Account::ConvertPrivateDateToProfileData(saved));
    EXPECT_EQ(Profile::Data().challenges, before);

    // A saved game from before challenges has none, and reads.
    engine::Json old = engine::Json::parse(saved);
    // The records sit under the top-level key "ch" of the saved text. Erasing it leaves the rest
    // of the save as it was.
    old.erase("ch");
    Profile::ResetForTests();
    Profile::Deserialize(Account::ConvertPrivateDateToProfileData(old.dump()));
    EXPECT_TRUE(Profile::Data().challenges.empty());
    EXPECT_EQ(ProgressOf("goals"), 0);
}

}  // namespace
}  // namespace game
