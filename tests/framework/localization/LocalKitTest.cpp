/*
 * Exercises the table of translated texts: JSON objects that map a key to a list of texts, one for
 * each language index. Tables loaded one after another merge into a single static table, and
 * lookups go through the current index and fall back to the key when there is no text. The
 * language and its direction are kept in the settings, which start-up reads before the tests look
 * at the files it loaded. Because the table, the settings and the asset roots are shared by the
 * whole process, the tests reset or restore them. The last test checks the game's own Persian
 * table against the keys and the letter shaper.
 */
#include "framework/localization/LocalKit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/core/Settings.h"
#include "framework/localization/PersianTextUI.h"
#include "framework/storage/Utf8.h"

namespace Dorvek::Localization {
namespace {

// Clears the static table and all settings before each test, so lookups start at language index 0
// with nothing loaded.
class LocalKitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LocalKit::ResetForTests();
        engine::Settings::DeleteAll();
    }
    void TearDown() override { LocalKit::ResetForTests(); }
};

// The index picks a position in the key's list. With index 1, "price_free" gives its second text,
// while "only_one" has just one and gives its own name; a negative index finds nothing for any
// key.
TEST_F(LocalKitTest, GetFallsBackToTheKeyItself) {
    ASSERT_TRUE(LocalKit::LoadFromJson(R"({"price_free": ["رایگان", "Free"], "only_one": ["یک"]})"));
    EXPECT_TRUE(LocalKit::Exist("price_free"));
    EXPECT_FALSE(LocalKit::Exist("never_defined"));
    EXPECT_EQ(LocalKit::Get("price_free"), "رایگان");
    EXPECT_EQ(LocalKit::Get("never_defined"), "never_defined");
    LocalKit::SetLanguageIndex(1, false);
    EXPECT_EQ(LocalKit::Get("price_free"), "Free");
    EXPECT_EQ(LocalKit::Get("only_one"), "only_one");
    LocalKit::SetLanguageIndex(-1, false);
    EXPECT_EQ(LocalKit::Get("price_free"), "price_free");
}

TEST_F(LocalKitTest, LaterTablesReplaceKeysAndBadMembersAreSkipped) {
    ASSERT_TRUE(LocalKit::LoadFromJson(R"({"a": ["first"], "b": ["kept"]})"));
    // Tables merge key by key: "a" is replaced and "b" stays. A member that is no list, or a list
    // of numbers, is skipped without failing the load, while an empty list does define its key, so
    // Exist is true though Get still returns the key.
    ASSERT_TRUE(LocalKit::LoadFromJson(R"({"a": ["second"], "c": "not a list", "d": [1, 2], "e": []})"));
    EXPECT_EQ(LocalKit::Get("a"), "second");
    EXPECT_EQ(LocalKit::Get("b"), "kept");
    EXPECT_FALSE(LocalKit::Exist("c"));
    EXPECT_FALSE(LocalKit::Exist("d"));
    EXPECT_TRUE(LocalKit::Exist("e"));
    EXPECT_EQ(LocalKit::Get("e"), "e");
    // Here the whole document is refused: empty text, a top level that is not an object, an object
    // cut short, and a byte that can never occur in UTF-8. Two of these name "a", and its text
    // must survive the failed loads.
    for (const char* bad : {"", "[1,2]", "{\"a\": [\"x\"", "\"text\"", "{\"a\": [\"\xFF\"]}"}) {
        EXPECT_FALSE(LocalKit::LoadFromJson(bad)) << bad;
    }
    EXPECT_EQ(LocalKit::Get("a"), "second");
}

TEST_F(LocalKitTest, LanguageIsStoredAndAnnounced) {
    int announced = 0;
    LocalKit::LanguageChanged().Add([&] { ++announced; });
    // The second argument is the writing direction, true for right to left. It is stored beside
    // the index, and each of the two calls announces the change once.
    LocalKit::SetLanguageIndex(0, true);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(LocalKit::IsRtl());
    // The default of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(engine::Settings::GetInt("LocalKit.Index", -1), 0);
    EXPECT_EQ(engine::Settings::GetInt("LocalKit.Rtl", -1), 1);
    LocalKit::SetLanguageIndex(2, false);
    EXPECT_EQ(engine::Settings::GetInt("LocalKit.Rtl", -1), 0);
    EXPECT_EQ(announced, 2);

    engine::Settings::SetInt("LocalKit.Index", 1);
    // The flag is read as a number, and a value other than 1 also counts as true.
    engine::Settings::SetInt("LocalKit.Rtl", 5);
    // With an empty file list, start-up restores the stored language and loads no table, so the
    // count stays 0.
    LocalKit::SetFileLister([] { return std::vector<std::string>{}; });
    LocalKit::OnRuntimeInitialize();
    EXPECT_EQ(LocalKit::LanguageIndex(), 1);
    EXPECT_TRUE(LocalKit::IsRtl());
    EXPECT_EQ(LocalKit::Count(), 0u);
}

TEST_F(LocalKitTest, StartUpLoadsTheListedFilesInOrderAndSkipsMissingOnes) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("localkit-" + std::to_string(::getpid()));
    fs::create_directories(root / "LocalKit" / "sub");
    std::ofstream(root / "LocalKit" / "a.json") << R"({"k": ["from a"], "only_a": ["A"]})";
    std::ofstream(root / "LocalKit" / "sub" / "b.json") << R"({"k": ["from b"]})";
    std::ofstream(root / "LocalKit" / "broken.json") << "{";
    // The asset roots are global. They are saved here and put back at the end, and the cache is
    // cleared at both changes so that no file from the other roots is served.
    const auto savedRoots = engine::Assets::Roots();
    engine::Assets::SetRoots({root});
    engine::Assets::ClearCache();

    // The listing goes into subfolders and gives sorted names relative to the root, without the
    // extension. It does not look inside the files, so the broken one is listed too.
    EXPECT_EQ(LocalKit::ListAssetFolder(),
              (std::vector<std::string>{"LocalKit/a", "LocalKit/broken", "LocalKit/sub/b"}));
    // Files load in list order and the later one wins, so "k" comes from sub/b. The broken file
    // between them does not stop the loading.
    LocalKit::OnRuntimeInitialize();
    EXPECT_EQ(LocalKit::Get("k"), "from b");
    EXPECT_EQ(LocalKit::Get("only_a"), "A");

    // The reversed order makes a.json the last word on "k", and the name with no file behind it is
    // passed over.
    LocalKit::SetFileLister([] {
        return std::vector<std::string>{"LocalKit/sub/b", "LocalKit/missing", "LocalKit/a"};
    });
    LocalKit::OnRuntimeInitialize();
    EXPECT_EQ(LocalKit::Get("k"), "from a");

    engine::Assets::SetRoots(savedRoots);
    engine::Assets::ClearCache();
    fs::remove_all(root);
}

// The shipped table holds a Persian text for every key the game looks up, written only with letters the
// shaper knows (an unknown Arabic-script letter would split the word into left-to-right pieces).
TEST_F(LocalKitTest, TheShippedPersianTableIsCompleteAndShapeable) {
    LocalKit::OnRuntimeInitialize();
    LocalKit::SetLanguageIndex(0, true);
    std::vector<std::string> keys = {"loader_config_start",
                                     "loader_config_succeed",
                                     "loader_config_failed",
                                     "loader_login_start",
                                     "loader_profile_start",
                                     "loader_login_failed",
                                     "loader_profile_failed",
                                     "loader_data_failed",
                                     "loader_profile_init",
                                     "loader_game_start",
                                     "internet_failed",
                                     "net_inaccessable",
                                     "server_maintenance",
                                     "unknown",
                                     "config_exit",
                                     "must_upgrade",
                                     "coming_soon",
                                     "shop_not_enough",
                                     "transferred_need_close",
                                     "worng_userpass",
                                     "are_you_sure",
                                     "profile_wrong_name",
                                     "save_succeed",
                                     "save_failed",
                                     "support_body",
                                     "price_free",
                                     "leagues_weekly_name",
                                     "leagues_rewards_resources",
                                     "leagues_time_format_day",
                                     "chat_0_0"};
    // These keys are put together from a prefix and a name, so the names have to match the table's
    // spelling exactly, odd ones included.
    for (const char* mission :
         {"WaitForPlayers", "Free", "Soccer", "Basket", "Bowling", "Collectible", "Attack", "Drift", "Jump",
          "Speed", "Distance", "Offroad", "Skyroad", "Speedroad", "SpeedroadReverse", "SkyroadRevese",
          "OffroadCylinder", "Bigloop"}) {
        keys.push_back(std::string("mission_") + mission);
    }
    for (const char* band :
         {"rank_1", "rank_2", "rank_3", "rank_4_10", "rank_11_50", "rank_51_100", "rank_101_up"}) {
        keys.push_back(std::string("leagues_weekly_") + band);
    }
    for (int category = 1; category <= 4; ++category)
        keys.push_back("chat_" + std::to_string(category) + "_0");
    for (const auto& key : keys) {
        ASSERT_TRUE(LocalKit::Exist(key)) << key;
        // A text equal to its key could not be told from the fallback for a missing one.
        EXPECT_NE(LocalKit::Get(key), key);
    }
    // The placeholders have to survive translation, because the text is a format that gets its
    // values put in at those places.
    EXPECT_EQ(LocalKit::Get("leagues_rewards_resources").find("{2}") != std::string::npos, true);
    EXPECT_EQ(LocalKit::Get("leagues_time_format_day").find("{0}") != std::string::npos, true);

    // From here on every key in the table is checked, not only those listed above.
    for (const auto& key : LocalKit::Keys()) {
        const std::string text = LocalKit::Get(key);
        ASSERT_FALSE(text.empty()) << key;
        // A received chat line that starts with "c" is taken for an undefined key.
        if (key.rfind("chat_", 0) == 0) {
            EXPECT_NE(text[0], 'c') << key;
        }
        bool persian = false;
        for (char32_t c : Utf8::Decode(text)) {
            // Only the Arabic block is checked, so Latin letters, ASCII digits and placeholders
            // may appear in a text.
            if (c < 0x0600 || c > 0x06FF) continue;
            persian = true;
            // The Arabic question mark U+061F and the Persian digits U+06F0 to U+06F9 are accepted
            // without an entry in the shaper's table.
            const bool known =
                PersianTextUI::Info(c) != nullptr || c == 0x061F || (c >= 0x06F0 && c <= 0x06F9);
            EXPECT_TRUE(known) << key << " holds U+" << std::hex << static_cast<unsigned>(c);
        }
        EXPECT_TRUE(persian) << key;
    }
}

}  // namespace
}  // namespace Dorvek::Localization
