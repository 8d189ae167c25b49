/*
 * Exercises the path of configuration data from the bundled asset and saved JSON text to the
 * values the game reads. Config is reset around each test because its state is static. A
 * successful Save replaces the model that RemoteData and Notifications return, and a null instance
 * makes the next access load the asset again, which separates stored state from state held in
 * memory. The later tests follow that model into the upgrade prices, and the debug flag into the
 * console callback.
 */
#include "game/account/Config.h"

#include <gtest/gtest.h>

#include "engine/core/Settings.h"
#include "framework/Loader.h"
#include "framework/Loading.h"
#include "framework/storage/SecurePrefs.h"
#include "game/records/CarsConfig.h"

namespace game {
namespace {

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dorvek::SecurePrefs::SetKey(std::string_view("config-test-key-0123456789"));
        Config::ResetForTests();
    }
    void TearDown() override {
        Config::ResetForTests();
        Dorvek::SecurePrefs::ResetForTests();
        // SetDebugMode writes this setting, and a leftover 1 would break the next run's
        // expectation that debug mode starts off.
        engine::Settings::DeleteKey(Config::DebugModeKey);
    }
};

TEST_F(ConfigTest, SaveAcceptsModelsAndKeepsDefaults) {
    ASSERT_NE(Config::Instance(), nullptr) << "assets/Configs/Config.json";
    EXPECT_EQ(Config::AssetVersion(), 1);
    EXPECT_FLOAT_EQ(Config::GameplayValues().piston.delay, 0.2f);

    EXPECT_TRUE(Config::Save(std::string("{}")));
    EXPECT_FALSE(Config::RemoteData().update);
    EXPECT_EQ(Config::RemoteData().upgrades.turbo, 500);
    EXPECT_EQ(Config::RemoteData().serverInfo.realtimeAddress, "127.0.0.1:36000");

    // Fields merge one by one: turbo goes from 500 to 900 while its absent sibling backfire stays
    // 300, and a notification without a delay gets 86400 seconds, one day.
    EXPECT_TRUE(Config::Save(
        std::string(R"({"update":true,"upgrades":{"turbo":900},"notifications":[{"texts":["a"]}]})")));
    EXPECT_TRUE(Config::RemoteData().update);
    EXPECT_EQ(Config::RemoteData().upgrades.turbo, 900);
    EXPECT_EQ(Config::RemoteData().upgrades.backfire, 300);
    ASSERT_EQ(Config::Notifications().size(), 1u);
    EXPECT_EQ(Config::Notifications()[0].delaySeconds, 86400);

    // In order: no text at all, truncated JSON, an array as the root, a string where a bool
    // belongs, and text that is not JSON.
    for (const std::optional<std::string>& bad :
         {std::optional<std::string>(), std::optional<std::string>("{"), std::optional<std::string>("[1]"),
          std::optional<std::string>(R"({"update":"yes"})"), std::optional<std::string>("<html>")}) {
        EXPECT_FALSE(Config::Save(bad));
    }
    EXPECT_TRUE(Config::RemoteData().update) << "a failed save keeps the current model";

    // The stored copy replaces the defaults when the asset loads again.
    Config::SetInstanceForTests(nullptr);
    EXPECT_TRUE(Config::RemoteData().update);
    EXPECT_EQ(Config::RemoteData().upgrades.turbo, 900);
}

TEST_F(ConfigTest, PricesFollowTheDownloadedModel) {
    Config::Initialize();
    ASSERT_TRUE(Config::Save(std::string(R"({"upgrades":{"mainPercent":150,"turbo":650}})")));
    UpgradePriceRules rules = CarsConfig::PriceRules();
    EXPECT_EQ(rules.mainPercent, 150);
    EXPECT_EQ(rules.turbo, 650);
    EXPECT_EQ(rules.backfire, 300);
    CarsConfig::ResetForTests();
    Dorvek::Loader::ResetForTests();
    Dorvek::Loading::ResetForTests();
}

TEST_F(ConfigTest, DebugModeIsAPlainSettingThatDrivesTheConsole) {
    // Empty means the callback has not run, which a plain bool could not tell from a call with
    // false.
    std::optional<bool> console;
    Config::enableConsole = [&](bool on) { console = on; };
    EXPECT_FALSE(Config::DebugMode());
    Config::SetDebugMode(true);
    EXPECT_EQ(engine::Settings::GetInt(Config::DebugModeKey), 1);
    EXPECT_EQ(console, true);
    // Stored as 1: the console comes on as soon as the asset loads.
    console.reset();
    Config::SetInstanceForTests(nullptr);
    ASSERT_NE(Config::Instance(), nullptr);
    EXPECT_EQ(console, true);
    Config::SetDebugMode(false);
    EXPECT_FALSE(Config::DebugMode());
}

}  // namespace
}  // namespace game
