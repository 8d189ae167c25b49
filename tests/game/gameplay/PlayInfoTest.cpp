/*
 * Checks how players are ranked and how their stats and names are scored, shown and sent. The
 * fixture fills the static player list with chosen scores, which the tests then rank or sort in
 * place. In the stats, the mission selects which counter becomes the score, and the score in turn
 * becomes the text. The byte-form tests write through a BufferWriter and read the same bytes back
 * with a BufferReader. As PlayInfo is static, it is reset both before and after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "tests/game/gameplay/PlaySessionFakes.h"

namespace game {
namespace {

using Dorvek::Network::BufferError;
using Dorvek::Network::BufferReader;
using Dorvek::Network::BufferWriter;

class PlayInfoTest : public ::testing::Test {
  protected:
    void SetUp() override { PlayInfo::ResetForTests(); }
    void TearDown() override { PlayInfo::ResetForTests(); }
    // The local player first, then one remote player per further score.
    static std::vector<PlayerPtr> Session(std::vector<float> scores) {
        // The list starts again with the local player, so the first score is always theirs and
        // each further score adds a remote player.
        PlayInfo::players = {PlayInfo::player};
        for (std::size_t i = 1; i < scores.size(); ++i)
            PlayInfo::players.push_back(std::make_shared<Player>());
        for (std::size_t i = 0; i < scores.size(); ++i) PlayInfo::players[i]->stats.score = scores[i];
        // This is a copy in the original order, so a test can still name players by their first
        // index after the shared list has been sorted.
        return PlayInfo::players;
    }
};

TEST_F(PlayInfoTest, LocalPlayerWinsTies) {
    auto players = Session({3, 3});
    EXPECT_EQ(PlayInfo::GetPlayerRank(), 0);
    players = Session({3, 3});
    // By list order alone the local player would now be second. Rank 0 shows that the tie is
    // settled by who the player is, not by the place in the list.
    std::swap(PlayInfo::players[0], PlayInfo::players[1]);  // the local player listed second
    EXPECT_EQ(PlayInfo::GetPlayerRank(), 0);
    EXPECT_EQ(PlayInfo::player->stats.score, 3.0f);  // the tie bonus is taken back exactly
}

TEST_F(PlayInfoTest, SortsBestFirstAndKeepsNearEqualScoresInOrder) {
    // The scores 1, 2.0004, 2, 7, 0 sort to 7, 2.0004, 2, 1, 0, which leaves the local player with
    // its 1 at rank 3.
    auto players = Session({1, 2.0004f, 2.0f, 7, 0});
    PlayInfo::SortPlayersByScore();
    // 2.0004 and 2.0 are equal within half a thousandth: they keep their order.
    const std::vector<PlayerPtr> expected = {players[3], players[1], players[2], players[0], players[4]};
    EXPECT_EQ(PlayInfo::players, expected);
    EXPECT_EQ(PlayInfo::GetPlayerRank(), 3);

    // Now the slightly smaller 2.0 comes first and stays first. Together with the case above, this
    // tells kept order apart from plain sorting by size.
    players = Session({1, 2.0f, 2.0004f});
    PlayInfo::SortPlayersByScore();
    EXPECT_EQ(PlayInfo::players, (std::vector<PlayerPtr>{players[1], players[2], players[0]}));
}

TEST_F(PlayInfoTest, HugeScoresStillRankBySize) {
    // Both extremes fit a float, whose limit is about 3.4e38, but their difference of 6e38 does
    // not, nor does either one times a thousand. The comparison must still put them first and
    // last.
    auto players = Session({0, 3.0e38f, 5, -3.0e38f});
    PlayInfo::SortPlayersByScore();
    EXPECT_EQ(PlayInfo::players, (std::vector<PlayerPtr>{players[1], players[2], players[0], players[3]}));
}

TEST_F(PlayInfoTest, RankOfAPlayerMissingFromTheList) {
    PlayInfo::players.clear();
    EXPECT_EQ(PlayInfo::GetPlayerRank(), -1);
}

TEST_F(PlayInfoTest, ResetStartsAFreshSession) {
    PlayInfo::player->stats.mission = MissionType::Drift;
    PlayInfo::player->stats.drift = 4;
    PlayInfo::earnedReward.money = 40;
    // A session may start without any logic. The reset puts the mission back to WaitForPlayers,
    // unlike the reset of the stats alone, which keeps it, and the car model id of -1 stands for
    // no model.
    PlayInfo::Reset(PlayInfo::Mode::League, nullptr);
    EXPECT_FALSE(PlayInfo::IsFreeDrive());
    EXPECT_EQ(PlayInfo::player->stats.drift, 0.0f);
    EXPECT_EQ(PlayInfo::player->stats.mission, MissionType::WaitForPlayers);
    EXPECT_EQ(PlayInfo::earnedReward.money, 0);
    EXPECT_EQ(PlayInfo::players.front(), PlayInfo::player);
    EXPECT_EQ(PlayInfo::player->carModel->id, -1);
}

TEST_F(PlayInfoTest, ScoreValueFollowsTheMission) {
    struct Case {
        MissionType mission;
        float expected;
    };
    PlayerStats stats;
    // Each counter gets a value of its own, so a mission that reads the wrong one gives a wrong
    // score instead of passing by luck. All the road missions share the checkpoint count of 10.
    stats.soccer = 1;
    stats.basket = 2;
    stats.bowling = 3;
    stats.collectible = 4;
    stats.attack = 5.5f;
    stats.drift = 6.5f;
    stats.jump = 7.5f;
    stats.speed = 8.5f;
    stats.distance = 9.5f;
    stats.checkpoints = 10;
    const Case cases[] = {{MissionType::Soccer, 1},
                          {MissionType::Basket, 2},
                          {MissionType::Bowling, 3},
                          {MissionType::Collectible, 4},
                          {MissionType::Attack, 5.5f},
                          {MissionType::Drift, 6.5f},
                          {MissionType::Jump, 7.5f},
                          {MissionType::Speed, 8.5f},
                          {MissionType::Distance, 9.5f},
                          {MissionType::Offroad, 10},
                          {MissionType::Skyroad, 10},
                          {MissionType::Speedroad, 10},
                          {MissionType::SpeedroadReverse, 10},
                          {MissionType::SkyroadRevese, 10},
                          {MissionType::OffroadCylinder, 10},
                          {MissionType::Bigloop, 10},
                          {MissionType::Free, -1},
                          {MissionType::WaitForPlayers, -1}};
    for (const Case& c : cases) {
        // The -1 is a mark: Free and WaitForPlayers have no counter and must leave the score as it
        // was, so -1 is still there afterwards.
        stats.score = -1;
        stats.mission = c.mission;
        stats.UpdateScoreValue();
        EXPECT_EQ(stats.score, c.expected) << MissionTypeName(c.mission);
    }
}

TEST_F(PlayInfoTest, ScoreTexts) {
    PlayerStats stats;
    stats.mission = MissionType::Speed;
    // The number is `score` and the shown text is `Score`. Measured values get two decimals, so
    // 123.456 reads 123.46 and a zero distance 0.00, while counted ones such as baskets are
    // written whole.
    stats.score = 123.456f;
    stats.UpdateScoreText(MissionType::Speed);
    EXPECT_EQ(stats.Score, "123.46");
    stats.mission = MissionType::Basket;
    stats.score = 2;
    stats.UpdateScoreText(MissionType::Basket);
    EXPECT_EQ(stats.Score, "2");
    stats.mission = MissionType::Distance;
    stats.score = 0;
    stats.UpdateScoreText(MissionType::Distance);
    EXPECT_EQ(stats.Score, "0.00");

    // A player still in the rest: its score is zeroed for the ranking, its text kept.
    stats.mission = MissionType::Free;
    stats.score = 5;
    stats.Score = "12";
    stats.UpdateScoreText(MissionType::Soccer);
    EXPECT_EQ(stats.score, 0.0f);
    EXPECT_EQ(stats.Score, "12");
    // A player reporting another competition shows zero.
    stats.mission = MissionType::Jump;
    stats.score = 5;
    stats.UpdateScoreText(MissionType::Soccer);
    EXPECT_EQ(stats.Score, "0.00");
}

TEST_F(PlayInfoTest, StatsResetKeepsTheMission) {
    PlayerStats stats;
    stats.mission = MissionType::Bowling;
    stats.bowling = 9;
    stats.speed = 100;
    stats.score = 9;
    stats.Score = "9";
    stats.Reset();
    EXPECT_EQ(stats.mission, MissionType::Bowling);
    EXPECT_EQ(stats.bowling, 0);
    EXPECT_EQ(stats.speed, 0.0f);
    EXPECT_EQ(stats.score, 0.0f);
    EXPECT_EQ(stats.Score, "0");
}

TEST_F(PlayInfoTest, StatsByteForm) {
    PlayerStats stats;
    stats.mission = MissionType::Drift;
    stats.score = 12.5f;
    stats.drift = 99;
    BufferWriter writer(16);
    stats.WriteToBuffer(writer);
    ASSERT_EQ(writer.Length(), 5);
    // One byte holds the mission, then four hold the score as a float with its lowest byte first:
    // 12.5 is 0x41480000, hence 00 00 48 41. The drift of 99 is not sent, so the reading side
    // keeps its own 0.
    const std::vector<std::uint8_t> expected = {7, 0x00, 0x00, 0x48, 0x41};
    EXPECT_EQ(std::vector<std::uint8_t>(writer.Bytes().begin(), writer.Bytes().begin() + 5), expected);

    PlayerStats read;
    BufferReader reader;
    reader.Reset(writer.Bytes());
    read.ReadFromBuffer(reader);
    EXPECT_EQ(read.mission, MissionType::Drift);
    EXPECT_EQ(read.score, 12.5f);
    EXPECT_EQ(read.drift, 0.0f);

    // These four bytes are 0x7FC00000, a NaN. It is read as 0, because a NaN compares false with
    // every number and would upset the ranking.
    const std::uint8_t nan[] = {7, 0x00, 0x00, 0xC0, 0x7F};
    reader.Reset(nan);
    read.ReadFromBuffer(reader);
    EXPECT_EQ(read.score, 0.0f);

    // The mission byte is there but only two of the score's four bytes. The read throws, leaves
    // the old score of 3 and puts the reader back at 0, so a cut message is not half consumed.
    const std::uint8_t torn[] = {7, 0x00, 0x00};
    reader.Reset(torn);
    read.score = 3;
    EXPECT_THROW(read.ReadFromBuffer(reader), BufferError);
    EXPECT_EQ(read.score, 3.0f);
    EXPECT_EQ(reader.Posision(), 0);
}

TEST_F(PlayInfoTest, MetaNameFallsBackToThePlayerId) {
    // The meta is given no session, yet its fallback name uses the room's player id, so a live
    // session with a room channel must exist first.
    PlaySession session;
    auto room = std::make_unique<test::FakeRoom>();
    room->playerId = 4;
    session.SetRoomChannel(std::move(room));
    PlayerMeta meta;
    EXPECT_EQ(meta.Name(), "player_4");
    BufferWriter writer(64);
    meta.WriteToBuffer(writer);
    // The fallback name is what gets sent: one length byte and the eight letters of player_4.
    EXPECT_EQ(writer.Length(), 9);
    meta.name = "سارا";
    EXPECT_EQ(meta.Name(), "سارا");
    // Without this reset the second name would follow the first and the length would be 18.
    writer.Reset();
    meta.WriteToBuffer(writer);
    EXPECT_EQ(writer.Length(), 9);  // one length byte, four letters of two bytes
    PlayerMeta read;
    BufferReader reader;
    reader.Reset(writer.Bytes());
    read.ReadFromBuffer(reader);
    EXPECT_EQ(read.name, "سارا");
}

}  // namespace
}  // namespace game
