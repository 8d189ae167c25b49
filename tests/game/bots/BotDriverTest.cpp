/*
 * Drives BotDriver on a hand-stepped clock and checks its speed, its distance from the player and
 * its delayed reaction, then checks the identities made for bots. Each frame first reports where
 * the player is with SeePlayer and then advances the bot with Step. The bot's motion and identity
 * are also passed through RoomPayloads, so a bot that drives well but sends something the room's
 * checks refuse still fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/network/BufferWriter.h"
#include "game/bots/BotDriver.h"
#include "game/bots/BotIdentity.h"
#include "game/cars/Factory.h"
#include "game/online/RoomPayloads.h"

namespace game::bots {
namespace {

// Drives `seconds` of 60 Hz steps around a player standing at `player`; the highest speed seen.
float Drive(BotDriver& driver, double& time, double seconds, const glm::vec3& player) {
    float fastest = 0.0f;
    // time is the caller's variable and carries on from the last call, so the driver sees one
    // unbroken clock. The sighting comes before the step so that each step has one from its own
    // moment.
    for (double end = time + seconds; time < end; time += 1.0 / 60.0) {
        driver.SeePlayer(time, player);
        driver.Step(time, 1.0f / 60.0f);
        fastest = std::max(fastest, driver.SpeedKmh());
    }
    return fastest;
}

TEST(BotDriver, ParksUntilAPlayerIsSeenThenCirclesItAtItsSkillsPace) {
    struct Case {
        BotSkill skill;
        float topKmh;
    };
    // Carried from one skill to the next, which needs the cases in rising order. Starting at 0, it
    // also makes the easy bot prove that it moves.
    float previous = 0.0f;
    for (const Case& c :
         {Case{BotSkill::Easy, 45.0f}, Case{BotSkill::Normal, 70.0f}, Case{BotSkill::Hard, 100.0f}}) {
        SCOPED_TRACE(BotSkillName(c.skill));
        BotDriver driver(c.skill, 12.0f, 0.5f);
        // With no sighting yet, Step has nothing to do and returns false.
        EXPECT_FALSE(driver.Step(0.0, 0.1f));
        EXPECT_FALSE(driver.Driving());
        double time = 0.0;
        const glm::vec3 player(100.0f, 2.0f, -50.0f);
        const float fastest = Drive(driver, time, 20.0, player);
        EXPECT_LE(fastest, c.topKmh + 0.01f);
        EXPECT_GT(fastest, previous) << "a higher skill must drive faster";
        previous = fastest;
        // It stays near the player on the player's level, and what it sends fits the wire.
        const glm::vec3 p = driver.Position();
        // Distance is measured on the ground plane only; height is compared separately below.
        EXPECT_LT(glm::length(glm::vec2(p.x - player.x, p.z - player.z)), BotDriver::kMaxDistance);
        EXPECT_FLOAT_EQ(p.y, player.y);
        Dorvek::Network::BufferWriter w(256);
        EXPECT_TRUE(RoomPayloads::WriteInPlaying(w, driver.Motion()));
        std::string why;
        // Only the bytes written are validated, not the whole 256-byte buffer, and why carries the
        // reason into the failure message.
        EXPECT_EQ(RoomPayloads::Validate(w.Bytes().first(static_cast<std::size_t>(w.Length())),
                                         RoomPayloads::Checks{}, why),
                  RadioMessageType::InPlaying)
            << why;
    }
}

TEST(BotDriver, ReactsLateByItsSkillAndComesBackWhenThePlayerIsFarAway) {
    for (BotSkill skill : {BotSkill::Easy, BotSkill::Hard}) {
        SCOPED_TRACE(BotSkillName(skill));
        BotDriver driver(skill, 10.0f, 0.0f);
        double time = 0.0;
        Drive(driver, time, 3.0, glm::vec3(0.0f));
        // Ordinary circling must not count as a recovery, or the count of 1 below would prove
        // nothing.
        EXPECT_EQ(driver.Recoveries(), 0);
        // The player is teleported 500 m away: the bot follows only after its reaction time, and
        // then at once, not by driving there.
        const glm::vec3 far(500.0f, 5.0f, 0.0f);
        const double jumpAt = time;
        double followedAt = -1.0;
        // Written out instead of calling Drive, because the first moment within reach has to be
        // caught. The loop still runs its full two seconds, so a second, needless recovery would
        // show in the count.
        for (; time < jumpAt + 2.0; time += 1.0 / 60.0) {
            driver.SeePlayer(time, far);
            driver.Step(time, 1.0f / 60.0f);
            if (followedAt < 0 && glm::length(driver.Position() - far) < BotDriver::kMaxDistance)
                followedAt = time;
        }
        ASSERT_GE(followedAt, 0.0);
        EXPECT_EQ(driver.Recoveries(), 1);
        // The tolerance of 0.05 s is three frames at 60 Hz.
        EXPECT_NEAR(followedAt - jumpAt, TraitsOf(skill).reactionSeconds, 0.05);
    }
}

TEST(BotIdentity, MarkedPersianNameCatalogueCarAndOwnDevice) {
    // A fixed seed gives the same identities on each run. Both come from the one generator, so the
    // second continues the sequence and must get a different device.
    std::mt19937 random(3);
    const BotIdentity a = MakeBotIdentity(random);
    const BotIdentity b = MakeBotIdentity(random);
    EXPECT_TRUE(IsBotName(a.name));
    EXPECT_FALSE(IsBotName("آرش"));
    // An empty string means no problem was found.
    EXPECT_EQ(RoomPayloads::NameProblem(a.name, RoomPayloads::GameChecks()), "");
    EXPECT_TRUE(Factory::Cars::Exist(a.car.id));
    EXPECT_EQ(RoomPayloads::CarModelProblem(a.car, RoomPayloads::GameChecks()), "");
    EXPECT_NE(a.device, b.device);
}

}  // namespace
}  // namespace game::bots
