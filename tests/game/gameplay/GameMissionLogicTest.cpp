/*
 * Checks the mission timetable, the scoring built on it and the league points that follow, with
 * server time under test control and fakes in place of the room and the league. Most tests pass a
 * time in seconds to the mission logic, which picks the timetable entry for it and announces a
 * change to subscribers; the league logic is one of them and posts points when a competition gives
 * way to a rest. Missions, players and league results are static state shared between tests, so
 * the fixture resets them after each one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/account/TimeManager.h"
#include "game/gameplay/GameLogic_League.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "tests/game/gameplay/PlaySessionFakes.h"

namespace game {
namespace {

class GameMissionLogicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TimeManager::ResetForTests();
        // The clock reads now through this fixture, so a test moves time by assigning now;
        // TearDown resets TimeManager before the fixture it captures is gone.
        TimeManager::SetDeviceClockForTests([this] { return now; });
        auto fakeRoom = std::make_unique<test::FakeRoom>();
        // The raw pointer is taken before the move, because the session owns the fake afterwards;
        // it is only for observing and must not be deleted.
        room = fakeRoom.get();
        session.SetRoomChannel(std::move(fakeRoom));
        auto fakeLeague = std::make_unique<test::FakeLeague>();
        league = fakeLeague.get();
        session.SetLeagueService(std::move(fakeLeague));
    }
    void TearDown() override {
        GameMissionLogic::ResetForTests();
        PlayInfo::ResetForTests();
        GameLogic_League::ResetForTests();
        TimeManager::ResetForTests();
    }
    std::int64_t now = 0;
    PlaySession session;
    test::FakeRoom* room = nullptr;
    test::FakeLeague* league = nullptr;
    struct At {
        MissionType type;
        int remaining;
    };
    static At MissionAt(std::int64_t serverSeconds, int room) {
        std::int32_t second = 0;
        const GameMission& m = GameMissionLogic::MissionAt(serverSeconds, room, 1, &second);
        // second is the position within the cycle after the room's shift, so remaining time is
        // measured from it and not from serverSeconds. For time 30 in room 3 it is 45, and 100 -
        // 45 leaves 55.
        return {m.Type, m.EndTime - second};
    }
};

TEST_F(GameMissionLogicTest, ScheduleCoversOneCycle) {
    const auto& missions = GameMissionLogic::Missions();
    EXPECT_EQ(GameMissionLogic::CycleSeconds(), 1950);
    EXPECT_EQ(missions[1].Type, MissionType::Speedroad);
    EXPECT_EQ(missions[1].StartTime, 40);
    EXPECT_EQ(missions[31].Type, MissionType::Bowling);
    EXPECT_EQ(missions[31].StartTime, 1860);
    EXPECT_EQ(missions[25].RewardKeys, 3);
    for (std::size_t i = 0; i < missions.size(); ++i) {
        // Rests and competitions strictly alternate, with rests on the even indices, and each
        // entry starts where the previous one ends, so no second of the cycle falls in a gap or an
        // overlap.
        EXPECT_EQ(missions[i].Type == MissionType::Free, i % 2 == 0) << i;
        if (i > 0) {
            EXPECT_EQ(missions[i].StartTime, missions[i - 1].EndTime);
        }
    }
}

TEST_F(GameMissionLogicTest, MissionInForceAtCycleEdgesAndRoomShifts) {
    struct Case {
        std::int64_t time;
        int room;
        MissionType type;
        int remaining;
    };
    // Each room number adds 5 seconds: room 1 turns 30 into 35, five short of the rest's end at
    // 40, and room 3 turns it into 45, already in Speedroad. Second 1949 is the last of the cycle
    // and 1950 wraps to the first entry.
    const Case cases[] = {
        {0, 0, MissionType::Free, 40},
        {39, 0, MissionType::Free, 1},
        {40, 0, MissionType::Speedroad, 60},
        {45, 0, MissionType::Speedroad, 55},
        {1949, 0, MissionType::Bowling, 1},
        {1950, 0, MissionType::Free, 40},
        {1950LL * 900000 + 45, 0, MissionType::Speedroad, 55},
        {30, 3, MissionType::Speedroad, 55},  // room 3 runs 15 s ahead
        {30, 1, MissionType::Free, 5},
        {30, -1, MissionType::Free, 10},  // no room: no shift
        {30, -7, MissionType::Free, 10},
        {30, 65536 + 3, MissionType::Speedroad, 55},  // the room id is 16-bit
        {-5, 0, MissionType::Free, 40},               // before the epoch: the first entry
    };
    for (const Case& c : cases) {
        const At at = MissionAt(c.time, c.room);
        EXPECT_EQ(at.type, c.type) << c.time << " room " << c.room;
        // For a time before the epoch only the mission type is checked; the remaining time in that
        // row is not compared.
        if (c.time >= 0) {
            EXPECT_EQ(at.remaining, c.remaining) << c.time << " room " << c.room;
        }
    }
}

TEST_F(GameMissionLogicTest, PassAnnouncesChangesWhileTheOldMissionIsCurrent) {
    std::vector<std::pair<MissionType, const GameMission*>> seen;
    GameMissionLogic::OnNextMission().Add([&](const GameMission& next) {
        // Current() is read inside the handler to record which mission is still in force at the
        // moment the next one is announced.
        seen.push_back({next.Type, GameMissionLogic::Current()});
    });
    GameMissionLogic logic;
    now = 10;
    logic.Pass();
    EXPECT_EQ(GameMissionLogic::RemainedTime(), 30);
    // A second pass in the same mission must announce nothing, which is why two entries are
    // expected after three passes.
    logic.Pass();
    now = 41;
    logic.Pass();
    EXPECT_EQ(GameMissionLogic::RemainedTime(), 59);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, MissionType::Free);
    EXPECT_EQ(seen[0].second, nullptr);
    EXPECT_EQ(seen[1].first, MissionType::Speedroad);
    // Missions() returns a reference to one table, so an entry's address identifies it and
    // pointers can be compared.
    EXPECT_EQ(seen[1].second, &GameMissionLogic::Missions()[0]);
    EXPECT_EQ(GameMissionLogic::Current(), &GameMissionLogic::Missions()[1]);
    EXPECT_EQ(PlayInfo::player->stats.mission, MissionType::Speedroad);
}

TEST_F(GameMissionLogicTest, CompetitionsResetEveryPlayerRestsDoNot) {
    auto remote = std::make_shared<Player>();
    PlayInfo::players.push_back(remote);
    GameMissionLogic logic;
    logic.UpdateMission(100, 0);  // a rest
    PlayInfo::player->stats.checkpoints = 4;
    remote->stats.checkpoints = 2;
    remote->stats.score = 2;
    logic.UpdateMission(140, 0);  // Jump starts: everyone starts from zero
    EXPECT_EQ(PlayInfo::player->stats.checkpoints, 0);
    EXPECT_EQ(remote->stats.score, 0.0f);

    // The local score is derived from the stat of the running mission, here jump, while the remote
    // player's score is set directly and only gets its text, "7.00", from the update.
    PlayInfo::player->stats.jump = 3.25f;
    remote->stats.mission = MissionType::Jump;
    remote->stats.score = 7;
    logic.UpdateMission(150, 0);
    EXPECT_EQ(PlayInfo::player->stats.score, 3.25f);
    EXPECT_EQ(PlayInfo::player->stats.Score, "3.25");
    EXPECT_EQ(remote->stats.Score, "7.00");
    EXPECT_EQ(PlayInfo::players.front(), remote);  // ranked

    logic.UpdateMission(200, 0);  // the rest after it keeps the scores on show
    EXPECT_EQ(PlayInfo::player->stats.score, 3.25f);
    EXPECT_EQ(remote->stats.Score, "7.00");
}

TEST_F(GameMissionLogicTest, StatsMessageIsSixBytesFromOneBuffer) {
    std::vector<std::vector<std::uint8_t>> sent;
    const std::uint8_t* bufferSeen = nullptr;
    room->onSend = [&](const Dorvek::Network::BufferWriter& w) {
        // The bytes are copied out, since the next send reuses the same buffer.
        sent.emplace_back(w.Bytes().begin(), w.Bytes().begin() + w.Length());
        bufferSeen = w.Bytes().data();
    };
    GameMissionLogic logic;
    PlayInfo::player->stats.mission = MissionType::Drift;
    PlayInfo::player->stats.score = 12.5f;
    logic.SendStats();
    // Saved before the second send overwrites bufferSeen; equal pointers afterwards show that no
    // new buffer was made.
    const std::uint8_t* first = bufferSeen;
    logic.SendStats();
    ASSERT_EQ(sent.size(), 2u);
    // The last four bytes are 12.5 as a little-endian float, 0x41480000.
    EXPECT_EQ(sent[0], (std::vector<std::uint8_t>{3, 7, 0x00, 0x00, 0x48, 0x41}));
    EXPECT_EQ(bufferSeen, first);
}

TEST_F(GameMissionLogicTest, LeaguePostsPointsForAFinishedCompetition) {
    const auto& posts = league->posts;
    auto logic = std::make_shared<GameLogic_League>("total");
    PlayInfo::Reset(PlayInfo::Mode::League, logic);
    logic->OnStart();
    GameLogic_League::infos["total"] = LeagueInfo{0, 0, 100, 0, 0, 0};

    GameMissionLogic missions;
    missions.UpdateMission(45, 0);  // Speedroad
    // Set after entering Speedroad, because the start of a competition zeroes the stats; the
    // update at 46 then turns the checkpoints into a score before the rest at 101 closes the
    // competition.
    PlayInfo::player->stats.checkpoints = 3;
    missions.UpdateMission(46, 0);
    missions.UpdateMission(101, 0);  // the rest: first place earns 20 points
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, "total");
    // The post carries the score from before the award, 100, with the 20 points separately; the
    // local entry then becomes 120.
    EXPECT_EQ(posts[0].score, 100);
    EXPECT_EQ(posts[0].value, 20);
    EXPECT_EQ(GameLogic_League::infos["total"].score, 120);

    // A competition with no local score posts nothing.
    missions.UpdateMission(140, 0);
    missions.UpdateMission(200, 0);
    EXPECT_EQ(posts.size(), 1u);

    logic->BackToMenu();
    EXPECT_TRUE(GameLogic_League::infos.empty());
    missions.UpdateMission(240, 0);
    PlayInfo::player->stats.checkpoints = 1;
    missions.UpdateMission(241, 0);
    missions.UpdateMission(330, 0);
    EXPECT_EQ(posts.size(), 1u);  // unsubscribed
}

TEST_F(GameMissionLogicTest, LeagueRankTwentyOrWorsePostsNothing) {
    GameLogic_League::currentLeague = "total";
    GameLogic_League::infos["total"] = LeagueInfo{};
    PlayInfo::Reset(PlayInfo::Mode::League, nullptr);
    const GameMission& speedroad = GameMissionLogic::Missions()[1];
    // The handler is called directly below, so the finished competition has to be put in place as
    // the current mission first.
    GameMissionLogic::SetCurrentForTests(&speedroad);
    // With 19 better players the local one still earns 1 point; with 20 it earns none, so both
    // rounds together give a single post. The local player is first in the list but has the lowest
    // score, so the rank must come from scores and not from list position.
    for (int others : {19, 20}) {
        PlayInfo::players = {PlayInfo::player};
        for (int i = 0; i < others; ++i) {
            auto p = std::make_shared<Player>();
            p->stats.score = 10;
            PlayInfo::players.push_back(p);
        }
        PlayInfo::player->stats.score = 1;
        GameLogic_League::OnNextMission(GameMissionLogic::Missions()[2]);
    }
    ASSERT_EQ(league->posts.size(), 1u);
    EXPECT_EQ(league->posts[0].value, 1);
}

}  // namespace
}  // namespace game
