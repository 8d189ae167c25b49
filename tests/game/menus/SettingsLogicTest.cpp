// The checks behind the settings and leagues screens: nickname cleaning and refusal, the shown
// password, the developer access code, quality levels and the league countdown and rows.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Settings.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "framework/localization/BadWordsFinder.h"
#include "framework/localization/LocalKit.h"
#include "game/account/Config.h"
#include "game/account/TimeManager.h"
#include "game/cars/BlobShadow.h"
#include "game/menus/DeveloperAccess.h"
#include "game/menus/LeagueLeaderboard.h"
#include "game/menus/NameEntry.h"
#include "game/menus/State_Leagues.h"
#include "game/settings/QualityLevel.h"

namespace game {
namespace {

// Blanks, tabs and line breaks go from both ends, and a name made only of blanks becomes empty.
// Length counts characters, not bytes: the three Persian letters take six bytes in UTF-8 but give
// 3.
TEST(NameEntryTest, CleaningTrimsAndTurnsDoubleQuotesSingle) {
    EXPECT_EQ(NameEntry::Clean("  \tSa\"m\" \n"), "Sa'm'");
    EXPECT_EQ(NameEntry::Clean("   "), "");
    EXPECT_EQ(NameEntry::Length("علی"), 3u);
}

TEST(NameEntryTest, NicknamesAcceptedAndRefused) {
    Dorvek::Localization::BadWordsFinder::ResetForTests();
    Dorvek::Localization::BadWordsFinder::AddBadWord("crud");
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {
        {"Ab", false},                   // too short
        {"Sam 7", true},                 // letters, one space, a digit
        {"علی رضا ۲", true},             // Persian letters and digit
        {"Sam-7", false},                // a hyphen is a symbol
        {"Sam\xF0\x9F\x98\x80", false},  // an emoji
        {"علی\xE2\x80\x8Cرضا", false},   // a zero-width non-joiner (format character)
        {"Sam\x01x", false},             // a control character
        {"big crud", false},             // a bad word
        {"Sa\xC3", false},               // broken UTF-8
        // The limit is 24 characters, whatever the script takes in bytes.
        {"abcdefghijklmnopqrstuvwx", true},
        {"abcdefghijklmnopqrstuvwxy", false},
        {"\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E"
         "\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E"
         "\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E",
         true},  // 22 letters of 3 bytes each
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameEntry::IsAcceptableNickname(NameEntry::Clean(c.name)), c.accepted) << c.name;
    Dorvek::Localization::BadWordsFinder::ResetForTests();
}

TEST(NameEntryTest, PasswordShownLowerCaseWithCapitalL) {
    // Everything is lowered first and then each l is raised: "HeLlo1l" becomes "hello1l", then
    // "heLLo1L". The letter l can then not be mistaken for the digit 1.
    EXPECT_EQ(NameEntry::ShownPassword("HeLlo1l"), "heLLo1L");
}

TEST(DeveloperAccessTest, OnlyTheWholeCodeSwitchesDeveloperModeOn) {
    // Developer mode is static, so it is switched off at the start to give the checks a known
    // state, and off again at the end for other tests.
    Config::SetDebugMode(false);
    EXPECT_FALSE(DeveloperAccess::TryUnlock("271828182"));  // one digit missing
    EXPECT_FALSE(Config::DebugMode());
    // An extra digit after the full code is refused too, so the input must match as a whole and
    // not just begin correctly.
    EXPECT_FALSE(DeveloperAccess::TryUnlock("27182818289"));
    EXPECT_TRUE(DeveloperAccess::TryUnlock("2718281828"));
    EXPECT_TRUE(Config::DebugMode());
    Config::SetDebugMode(false);
}

TEST(QualityLevelTest, LevelsAppliedAndStored) {
    using D = engine::GraphicsSettings::Detail;
    using G = engine::GraphicsSettings;
    engine::Settings::DeleteKey(QualityLevel::kKey);
    EXPECT_EQ(QualityLevel::Get(), QualityLevel::kHigh);
    struct Case {
        int level, cap;
        float reach, scale;
        D shadows, effects;
    } cases[] = {{QualityLevel::kMedium, 30, 0.6f, 0.8f, D::Low, D::Low},
                 {QualityLevel::kHigh, 60, 1.0f, 1.0f, D::Medium, D::Medium},
                 {QualityLevel::kUltra, 0, 1.5f, 1.0f, D::High, D::High}};
    auto expectApplied = [](const Case& c, const char* when) {
        EXPECT_EQ(G::FrameRateCap(), c.cap) << when << " " << c.level;
        EXPECT_FLOAT_EQ(QualityLevel::DetailDistance(), c.reach) << when << " " << c.level;
        EXPECT_FLOAT_EQ(G::RenderScale(), c.scale) << when << " " << c.level;
        EXPECT_EQ(G::ShadowDetail(), c.shadows) << when << " " << c.level;
        EXPECT_EQ(G::EffectDetail(), c.effects) << when << " " << c.level;
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QualityLevel::Set(c.level));
        expectApplied(c, "at once");
        engine::Settings::Reload();  // what the next start reads, before anything applies it again
        EXPECT_EQ(QualityLevel::Get(), c.level);
        expectApplied(c, "after a restart");
    }
    // The three levels really differ in what each one costs.
    EXPECT_LT(AmbientPlane::ReachFor(D::Low), AmbientPlane::ReachFor(D::Medium));
    EXPECT_TRUE(std::isinf(AmbientPlane::ReachFor(D::High)));
    G::SetEffectDetail(D::Low);
    EXPECT_LT(G::EffectShare(), 0.5f);
    EXPECT_EQ(G::EffectCount(10), 4);
    EXPECT_EQ(G::EffectCount(1), 1);  // thinned, yet never to nothing
    EXPECT_EQ(G::EffectCount(0), 0);
    G::SetEffectDetail(D::High);
    EXPECT_FLOAT_EQ(G::EffectShare(), 1.0f);

    EXPECT_FALSE(QualityLevel::Set(7));
    EXPECT_EQ(QualityLevel::Get(), QualityLevel::kUltra);
    // Hand-edited values out of range read as the defaults.
    engine::Settings::SetFloat("graphics_render_scale", 0.1f);
    engine::Settings::SetInt("graphics_shadows", 9);
    EXPECT_FLOAT_EQ(G::RenderScale(), 1.0f);
    EXPECT_EQ(G::ShadowDetail(), D::High);
    for (const char* key : {QualityLevel::kKey, "graphics_fps_cap", "graphics_render_scale",
                            "graphics_shadows", "graphics_effects"})
        engine::Settings::DeleteKey(key);
}

TEST(LeaguesScreenTest, TheCountdownIsTheSameInEveryTimeZone) {
    // Tehran is 3.5 h east of UTC (a POSIX rule, so no time-zone files are needed). The league
    // period runs on the server's UTC clock; the time left must not depend on where the player is.
    ::setenv("TZ", "IRST-3:30", 1);
    ::tzset();
    TimeManager::ResetForTests();
    constexpr std::int64_t now = 1'700'000'000;
    TimeManager::SetDeviceClockForTests([] { return now; });
    const int week = 7 * 86400;
    for (const std::int64_t left :
         {std::int64_t{3600}, std::int64_t{5 * 3600 + 4 * 60 + 3}, std::int64_t{3 * 86400}}) {
        SCOPED_TRACE(left);
        TimeManager::Set(TimeManager::Type::LeagueTotal, week, now - (week - left));
        EXPECT_EQ(State_Leagues::SecondsLeft(), left);
    }
    TimeManager::Set(TimeManager::Type::LeagueTotal, week, now - (week - 3600));
    EXPECT_EQ(State_Leagues::FormatTimeLeft(State_Leagues::SecondsLeft()), "01:00:00");
    TimeManager::ResetForTests();
    ::unsetenv("TZ");
    ::tzset();
}

TEST(LeaguesScreenTest, TimeLeftAndRowTexts) {
    Dorvek::Localization::LocalKit::OnRuntimeInitialize();
    // 5 hours, 4 minutes and 3 seconds are 18243 seconds, and each part is padded to two digits.
    const std::int64_t fiveHours = 5 * 3600 + 4 * 60 + 3;
    EXPECT_EQ(State_Leagues::FormatTimeLeft(fiveHours), "05:04:03");
    // From two days on the text uses localized words, so only its form is checked: it holds the
    // digit 2 and has no clock colons.
    const std::string days = State_Leagues::FormatTimeLeft(2 * 86400 + 5 * 3600);
    EXPECT_NE(days.find('2'), std::string::npos) << days;
    EXPECT_EQ(days.find(':'), std::string::npos) << days;
    // Zero and negative numbers show a dash in the leaderboard; a positive number is printed as it
    // is.
    EXPECT_EQ(Leagues::UiLeaderboardItem::NumberOrDash(0), "-");
    EXPECT_EQ(Leagues::UiLeaderboardItem::NumberOrDash(-3), "-");
    EXPECT_EQ(Leagues::UiLeaderboardItem::NumberOrDash(12), "12");
}

}  // namespace
}  // namespace game
