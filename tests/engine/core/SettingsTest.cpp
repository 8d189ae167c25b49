/*
 * Checks that settings keep value and type across a save and reload, that an unparsable settings
 * file counts as empty, and that an atomic write swaps the whole file. The settings tests share
 * one static store backed by settings.json in the data folder; Save followed by Reload forces
 * values through that file instead of reading them back from memory.
 */
#include <gtest/gtest.h>

#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "engine/core/Settings.h"

namespace {

TEST(SettingsTest, ValuesPersistByTypeAndDeleteAllEmptiesTheStore) {
    engine::Settings::DeleteAll();
    engine::Settings::SetInt("LocalKit.Index", 2);
    engine::Settings::SetFloat("AudioManager.MusicVolume", 0.25f);
    engine::Settings::SetString("name", "دوروک");
    engine::Settings::Save();
    engine::Settings::Reload();
    EXPECT_EQ(engine::Settings::GetInt("LocalKit.Index"), 2);
    EXPECT_FLOAT_EQ(engine::Settings::GetFloat("AudioManager.MusicVolume", 1.0f), 0.25f);
    EXPECT_EQ(engine::Settings::GetString("name"), "دوروک");
    // A key read as another type gives the default, not a conversion.
    EXPECT_EQ(engine::Settings::GetInt("name", -7), -7);
    EXPECT_FLOAT_EQ(engine::Settings::GetFloat("LocalKit.Index", 3.5f), 3.5f);
    engine::Settings::DeleteAll();
    engine::Settings::Save();
    engine::Settings::Reload();
    EXPECT_FALSE(engine::Settings::HasKey("LocalKit.Index"));
}

TEST(SettingsTest, ATornFileStartsEmptyAndIsReplacedOnSave) {
    auto path = engine::Folders::Data() / "settings.json";
    // The JSON breaks off after the key b. Even the complete entry a is not salvaged, so the read
    // below yields its default of -1.
    ASSERT_TRUE(engine::Files::WriteAtomic(path, "{\"a\": 1, \"b\": "));
    engine::Settings::Reload();
    EXPECT_EQ(engine::Settings::GetInt("a", -1), -1);
    engine::Settings::SetInt("a", 5);
    engine::Settings::Save();
    engine::Settings::Reload();
    EXPECT_EQ(engine::Settings::GetInt("a"), 5);
}

TEST(FilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFiles) {
    auto dir = engine::Folders::Cache() / "atomic";
    std::filesystem::create_directories(dir);
    auto path = dir / "f.bin";
    ASSERT_TRUE(engine::Files::WriteAtomic(path, std::string("old content")));
    // Shorter than the first text on purpose: an overwrite in place would leave the tail of the
    // old content behind.
    ASSERT_TRUE(engine::Files::WriteAtomic(path, std::string("new")));
    EXPECT_EQ(engine::Files::Read(path).value_or(""), "new");
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++entries;
    }
    // One entry is f.bin itself; a leftover temporary file would make it two.
    EXPECT_EQ(entries, 1);
    // A folder that does not exist: reported, and nothing is created.
    EXPECT_FALSE(engine::Files::WriteAtomic(dir / "missing" / "f.bin", "x"));
}

}  // namespace
