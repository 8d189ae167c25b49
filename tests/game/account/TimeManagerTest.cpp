/*
 * Checks the server clock, the stored timers and the splitting of seconds into days, hours,
 * minutes and seconds. The fixture replaces the device clock with a member that the tests move by
 * hand, so no test waits for real time. Server time is the device clock plus the offset kept by
 * the last sync, and a timer's remaining seconds follow from its length, its start and the current
 * time.
 */
#include "game/account/TimeManager.h"

#include <gtest/gtest.h>

#include "framework/storage/SecurePrefs.h"

namespace game {
namespace {

class TimeManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dorvek::SecurePrefs::SetKey(std::string_view("timer-test-key-0123456789"));
        TimeManager::ResetForTests();
        // The lambda reads the member on each call, so adding to device moves the clock at once.
        TimeManager::SetDeviceClockForTests([this] { return device; });
    }
    void TearDown() override {
        TimeManager::ResetForTests();
        Dorvek::SecurePrefs::ResetForTests();
    }
    std::int64_t device = 1'700'000'000;
};

TEST_F(TimeManagerTest, ServerClockFollowsTheLastSync) {
    // The offset is server minus device, here -1'700'000'000, so five more device seconds read as
    // server second 5.
    TimeManager::SyncTimer(0);
    EXPECT_EQ(TimeManager::ServerSeconds(), 0);
    device += 5;
    EXPECT_EQ(TimeManager::ServerSeconds(), 5);
    TimeManager::SyncTimer(86400 * 3 + 10);
    EXPECT_EQ(TimeManager::CurrentDay(), 3);
    EXPECT_EQ(TimeManager::GetNow().time, 86400 * 3 + 10 + TimeManager::LocalOffset());
}

TEST_F(TimeManagerTest, LeaguePeriodRepeats) {
    const std::int64_t s = 1'700'000'000;
    EXPECT_EQ(TimeManager::GetRemainSeconds(TimeManager::Type::LeagueTotal, 0), -1);
    EXPECT_FALSE(TimeManager::Exist(TimeManager::Type::LeagueTotal));
    TimeManager::Set(TimeManager::Type::LeagueTotal, 1000, s);
    // With a period of 1000: 10 s in leaves 990, exactly 1000 s in starts a new full period, and
    // 2999 s in is 999 s into the third, leaving 1. Before the start the wait is added, giving
    // 1010.
    const std::pair<std::int64_t, int> cases[] = {
        {s + 10, 990}, {s + 1000, 1000}, {s - 10, 1010}, {s + 2999, 1}};
    for (auto [now, remain] : cases) {
        device = now;
        EXPECT_EQ(TimeManager::GetRemainSeconds(TimeManager::Type::LeagueTotal, 0), remain) << now - s;
    }
    // A zero length answers -1, the same as a missing timer.
    TimeManager::Set(TimeManager::Type::LeagueTotal, 0, s);
    EXPECT_EQ(TimeManager::GetRemainSeconds(TimeManager::Type::LeagueTotal, 0), -1) << "no division by zero";
}

TEST_F(TimeManagerTest, OtherTimersRunOutAndStartNowWhenAsked) {
    // Asking for a timer that does not exist starts it now with the given length. After 100 s the
    // same call gives 60 - 100 = -40, so the result is not clamped at zero.
    EXPECT_EQ(TimeManager::GetRemainSeconds(TimeManager::Type::Null, 60), 60);
    device += 100;
    EXPECT_EQ(TimeManager::GetRemainSeconds(TimeManager::Type::Null, 60), -40);
    // A start of 0 means now, and setting a type again replaces its timer, so the list still holds
    // one.
    TimeManager::Set(TimeManager::Type::Null, 30, 0);
    EXPECT_EQ(TimeManager::GetData().timers.size(), 1u);
    EXPECT_EQ(TimeManager::GetData().timers[0].startTime, device);
    TimeManager::Remove(TimeManager::Type::Null);
    EXPECT_FALSE(TimeManager::Exist(TimeManager::Type::Null));
}

TEST_F(TimeManagerTest, OffsetAndTimersSurviveARestart) {
    TimeManager::SyncTimer(device + 77);
    TimeManager::Set(TimeManager::Type::LeagueTotal, 604800, 12345);  // stores
    // Plays the restart: memory is cleared while SecurePrefs is left alone, so Load has to bring
    // back both the offset and the timer.
    TimeManager::ResetForTests();
    TimeManager::SetDeviceClockForTests([this] { return device; });
    TimeManager::Load();
    EXPECT_EQ(TimeManager::GetData().deltaTime, 77);
    ASSERT_EQ(TimeManager::GetData().timers.size(), 1u);
    EXPECT_EQ(TimeManager::GetData().timers[0].type, TimeManager::Type::LeagueTotal);
    EXPECT_EQ(TimeManager::GetData().timers[0].startTime, 12345);
}

TEST(TimeDetails, PartsKeepTheSign) {
    struct Case {
        std::int64_t t;
        int d, h, m, s;
    };
    // 90061 is 86400 + 3600 + 60 + 1, one of each part. For -1 each part is -1, where plain
    // truncating division would give 0 days, hours and minutes.
    const Case cases[] = {{90061, 1, 1, 1, 1}, {-1, -1, -1, -1, -1}, {0, 0, 0, 0, 0}, {3599, 0, 0, 59, 59}};
    for (const Case& c : cases) {
        TimeManager::TimeDetails d(c.t);
        EXPECT_EQ(d.time, c.t);
        EXPECT_EQ(d.days, c.d) << c.t;
        EXPECT_EQ(d.hours, c.h) << c.t;
        EXPECT_EQ(d.minutes, c.m) << c.t;
        EXPECT_EQ(d.seconds, c.s) << c.t;
    }
}

}  // namespace
}  // namespace game
