// The ghost record: its byte form (size, precision along a whole run, torn and hostile bytes), its
// text form, and the plausibility check dorvek-web runs on an upload.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "server/common/GhostRecord.h"
#include "tests/support/GhostDrive.h"

namespace ghost = dorvek::ghost;

namespace {

// A straight road with a bend: checkpoints 45 m apart.
std::vector<std::array<float, 3>> Road() {
    // Gives 13 points: eight along z from 0 to 315, then five along x to 225. Point 7 is the
    // corner, and the 12 legs add up to 540 m.
    std::vector<std::array<float, 3>> road;
    for (int i = 0; i < 8; ++i) road.push_back({0.0f, 0.0f, 45.0f * static_cast<float>(i)});
    for (int i = 1; i < 6; ++i) road.push_back({45.0f * static_cast<float>(i), 0.0f, 315.0f});
    return road;
}

float Distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace

TEST(GhostRecord, AMinutesRunIsAFewKibAndComesBackWithinACentimetreOfEveryPose) {
    // Far from the origin and for long, where a step rounding that added up would show.
    auto road = Road();
    for (auto& p : road) p = {p[0] + 900.0f, p[1] + 40.0f, p[2] - 700.0f};
    // At 9.5 m/s the 540 m take about 57 s, which is what the duration check below relies on.
    ghost::Record run = dorvek::test::DriveThrough(road, 9.5f, 13);
    ASSERT_GT(run.Duration(), 55.0);
    const std::string bytes = ghost::Encode(run);
    // The size is fixed by the sample count alone: a header, equal-sized samples and four closing
    // bytes.
    EXPECT_EQ(bytes.size(), ghost::kHeaderBytes + run.samples.size() * ghost::kSampleBytes + 4);
    EXPECT_LT(bytes.size(), 7u * 1024u);
    const auto back = ghost::Decode(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->mission, 13);
    EXPECT_EQ(back->carId, 2);
    EXPECT_EQ(back->checkpoints, run.checkpoints);
    ASSERT_EQ(back->samples.size(), run.samples.size());
    float worst = 0.0f, worstAngle = 0.0f;
    for (std::size_t i = 0; i < run.samples.size(); ++i) {
        worst = std::max(worst, Distance(back->samples[i].position, run.samples[i].position));
        float dot = 0.0f;
        float len2 = 0.0f;
        for (int k = 0; k < 4; ++k) {
            dot += back->samples[i].rotation[k] * run.samples[i].rotation[k];
            len2 += back->samples[i].rotation[k] * back->samples[i].rotation[k];
        }
        dot /= std::sqrt(len2);
        // For unit quaternions the angle between two rotations is twice the arc cosine of their
        // dot product. The absolute value is taken because q and -q are the same rotation, and the
        // cap at 1 keeps rounding from pushing acos out of its range. Only the decoded side is
        // normalised, by len2.
        worstAngle = std::max(worstAngle, 2.0f * std::acos(std::min(1.0f, std::abs(dot))));
    }
    EXPECT_LT(worst, 0.06f);
    EXPECT_LT(worstAngle, 0.03f);  // radians, under 2 degrees
    EXPECT_EQ(back->DurationMs(), run.DurationMs());
    // Encoding must be stable: storing a decoded record again may not add a second round of
    // rounding.
    EXPECT_TRUE(ghost::Encode(*back) == bytes) << "a decoded record encodes to other bytes";
}

TEST(GhostRecord, AStepLongerThanTheFormHoldsIsCaughtUpByTheNextOnes) {
    ghost::Record r;
    r.samples.resize(6);
    // One stored step reaches at most 127/16 = 7.94 m, so the decoded x goes 7.94, then 15.88,
    // then 20. That is why sample 1 must be under 8 and sample 3 back on target. It works only if
    // each step is measured from the decoded position, not from the true previous one.
    r.samples[1].position = {20.0f, 0.0f, 0.0f};  // 20 m in one step: over 2 x 127/16 m
    for (std::size_t i = 2; i < r.samples.size(); ++i) r.samples[i].position = {20.0f, 0.0f, 0.0f};
    const auto back = ghost::Decode(ghost::Encode(r));
    ASSERT_TRUE(back.has_value());
    EXPECT_LT(back->samples[1].position[0], 8.0f);
    EXPECT_NEAR(back->samples[3].position[0], 20.0f, 0.04f);
}

TEST(GhostRecord, TornForeignAndHostileBytesAreRefusedWithAReason) {
    const std::string good = ghost::Encode(dorvek::test::DriveThrough(Road(), 30.0f, 13));
    std::string flipped = good;
    flipped[40] = static_cast<char>(flipped[40] ^ 0x10);
    std::string wrongCount = good;
    // Byte 8 is the low byte of the sample count, so the header now claims a different number of
    // samples than the length holds.
    wrongCount[8] = static_cast<char>(wrongCount[8] + 1);
    // Header, one sample and the four closing bytes: the length agrees with a count of 1, so this
    // case cannot be refused for a size mismatch.
    std::string oneSample = good.substr(0, ghost::kHeaderBytes);
    oneSample[8] = 1;
    oneSample[9] = 0;
    oneSample += std::string(ghost::kSampleBytes + 4, '\0');
    std::string nanOrigin = good;
    // Bytes 12 and 13 are the upper half of a little-endian float. 0x7fc0 sets every exponent bit
    // and the top fraction bit, which is NaN whatever the lower two bytes hold.
    nanOrigin[13] = static_cast<char>(0x7f);
    nanOrigin[12] = static_cast<char>(0xc0);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"torn mid-sample", good.substr(0, good.size() - 10)},
        {"torn header", good.substr(0, 12)},
        {"one bit flipped", flipped},
        {"count and size disagree", wrongCount},
        {"a single sample", oneSample},
        {"not a ghost", std::string("{\"json\": true}") + std::string(40, ' ')},
        {"too large", std::string(ghost::kMaxBytes + 1, 'D')},
        {"origin not a number", nanOrigin},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so a reason left by an earlier one cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(ghost::Decode(c.bytes, &error).has_value()) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(GhostRecord, TheTextFormIsBase64AndAnythingElseIsRefused) {
    // Lengths 0 to 4 cover each padding case. The last string is given its length because it
    // starts with a zero byte, where a plain literal would end.
    for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                     std::string("\x00\xff\x10\x80", 4)}) {
        EXPECT_EQ(ghost::FromText(ghost::ToText(bytes)), bytes);
    }
    // Two bytes are 16 bits, which fill three 6-bit characters with two zero bits to spare, and
    // one "=" completes the group of four.
    EXPECT_EQ(ghost::ToText("Ma"), "TWE=");
    for (const char* bad : {"TWE", "TW=E", "T=WE", "TWE!", "====", "TWE=TWE="})
        EXPECT_FALSE(ghost::FromText(bad)) << bad;
}

TEST(GhostRecord, OnlyARunACarCouldDriveThroughTheCheckpointsInOrderIsPlausible) {
    const auto road = Road();
    const ghost::Record good = dorvek::test::DriveThrough(road, 40.0f, 13);
    // An empty string means plausible; anything else is the reason for refusal.
    EXPECT_EQ(ghost::Implausibility(good, road, 5), "");

    ghost::Record part = dorvek::test::DriveThrough({road.begin(), road.begin() + 6}, 40.0f, 13);
    EXPECT_EQ(ghost::Implausibility(part, road, 5), "") << "a run that got as far as checkpoint 5";
    // A car that skirts a gate the game did not count, then comes back through the one before it: the
    // game claims less than the path shows, which is no cheat.
    ghost::Record skirted = dorvek::test::DriveThrough(
        {road[0], road[1], road[2], road[3], {8.0f, 0.0f, 175.0f}, road[3]}, 20.0f, 13);
    // The detour point is 5 m short of checkpoint 4 and 8 m to its side, so about 9.4 m away, and
    // the drive then returns to checkpoint 3.
    skirted.checkpoints = 3;
    EXPECT_EQ(ghost::Implausibility(skirted, road, 5), "");

    ghost::Record teleport = good;
    // Every later sample is moved by the same 30 m, so only the single step at the middle is too
    // fast; a check of the average speed could miss it.
    for (std::size_t i = teleport.samples.size() / 2; i < teleport.samples.size(); ++i)
        teleport.samples[i].position[0] += 30.0f;
    ghost::Record tooFast = dorvek::test::DriveThrough(road, 140.0f, 13);
    // Straight from the start to the end: the gates between are never passed.
    ghost::Record shortcut = dorvek::test::DriveThrough({road.front(), road.back()}, 40.0f, 13);
    // The claim of the full run is copied onto the shorter path, so that the path and not the
    // count is what gets refused.
    shortcut.checkpoints = good.checkpoints;
    ghost::Record overclaim = part;
    overclaim.checkpoints = 9;
    ghost::Record lateStart = dorvek::test::DriveThrough({road.begin() + 1, road.end()}, 40.0f, 13);
    lateStart.checkpoints = good.checkpoints;
    // Claims checkpoint 5 but drives on for 3 s past it.
    ghost::Record goesOn = dorvek::test::DriveThrough({road.begin(), road.begin() + 9}, 40.0f, 13);
    // The points run on to index 8, three legs or 135 m past checkpoint 5, which takes about 3.4 s
    // at 40 m/s.
    goesOn.checkpoints = 5;
    ghost::Record backwards = good;
    std::reverse(backwards.samples.begin(), backwards.samples.end());
    ghost::Record none = good;
    none.checkpoints = 0;
    const struct {
        const char* name;
        // A reference, so the records must be named locals that outlive the table.
        const ghost::Record& run;
        const char* says;
    } cases[] = {
        {"a jump across the map", teleport, "faster than any car"},
        {"a car at 500 km/h", tooFast, "faster than any car"},
        {"a shortcut past the gates", shortcut, "in order"},
        {"more checkpoints than it passed", overclaim, "in order"},
        {"a start past the first checkpoint", lateStart, "does not start"},
        {"a drive on after the last checkpoint", goesOn, "goes on after"},
        {"the road driven backwards", backwards, "does not start"},
        {"no checkpoint at all", none, "not one of the road's"},
    };
    for (const auto& c : cases)
        EXPECT_NE(ghost::Implausibility(c.run, road, 5).find(c.says), std::string::npos)
            << c.name << ": " << ghost::Implausibility(c.run, road, 5);
    // A missing road must be refused too, not pass because there was nothing to compare.
    EXPECT_NE(ghost::Implausibility(good, {}, 5), "") << "no road to check against";
}

TEST(GhostRecord, AFurtherRunBeatsAFasterShorterOneAndAsFarTheFasterWins) {
    const auto road = Road();
    const ghost::Record slow = dorvek::test::DriveThrough(road, 20.0f, 13);
    const ghost::Record fast = dorvek::test::DriveThrough(road, 40.0f, 13);
    // Covers only five legs, 225 m in about 4 s, against 27 s and 13.5 s for the two full runs. It
    // has the shortest time of all, so it would win if time were compared before distance.
    const ghost::Record part = dorvek::test::DriveThrough({road.begin(), road.begin() + 6}, 60.0f, 13);
    EXPECT_TRUE(fast.Beats(slow));
    EXPECT_FALSE(slow.Beats(fast));
    // The comparison is strict: an equal run does not beat its equal.
    EXPECT_FALSE(fast.Beats(fast));
    EXPECT_TRUE(slow.Beats(part));
    EXPECT_FALSE(part.Beats(slow));
}
