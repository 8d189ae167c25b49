/*
 * Exercises Core's naming, identity, cipher and setting lookup, then the run-time storage that a
 * StaticConfig type adds on top. Core is one shared instance, so a test calls ResetForTests before
 * reading it, and again after changing the environment. The identity test recomputes each derived
 * value from the published texts instead of comparing with fixed digests. The last test defines
 * its own small config type, which borrows an existing asset and follows a value through saving,
 * loading and a version change.
 */
#include "framework/Core.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Device.h"
#include "engine/core/Folders.h"
#include "framework/StaticConfig.h"
#include "framework/storage/SecurePrefs.h"

namespace {

using Dorvek::Core;

TEST(CoreTest, GameNameIsTheLastIdentifierPartElseTheProductName) {
    struct Case {
        const char* identifier;
        const char* product;
        const char* expected;
    };
    // Empty parts are skipped: "ir.dorvek.cargame." still gives "cargame". "..." has no part left,
    // so the product name is used, lower-cased and without its spaces.
    for (Case c :
         {Case{"ir.dorvek.cargame", "Dorvek Car Game", "cargame"}, Case{"ir.dorvek.cargame.", "X", "cargame"},
          Case{"...", "Dorvek Car Game", "dorvekcargame"}, Case{"", " My  Game ", "mygame"},
          Case{"single", "X", "single"}}) {
        EXPECT_EQ(Core::GetGameName(c.identifier, c.product), c.expected) << c.identifier;
    }
}

TEST(CoreTest, IdentityDerivesFromTheDeviceIdentifierAndTheSaltAndKeyTexts) {
    Core::ResetForTests();
    const Core& core = Core::Instance();
    EXPECT_EQ(core.baseDeviceId, engine::Device::UniqueIdentifier());
    EXPECT_EQ(core.deviceId, Core::ComputeMD5(core.baseDeviceId, core.saltText));
    EXPECT_EQ(core.hashsalt, Core::ComputeMD5(core.saltText, core.saltText));
    EXPECT_EQ(core.saltText.size(), 12u);
    EXPECT_EQ(core.keyText.size(), 23u);
    EXPECT_EQ(core.gameId.size(), 12u);
    // 55 is the 23 characters of keyText followed by the 32 hex digits of hashsalt. This must be
    // an ASSERT, because the iterator arithmetic below would run past a shorter key.
    ASSERT_EQ(core.cryptoKey.size(), 55u);
    EXPECT_EQ(std::string(core.cryptoKey.begin(), core.cryptoKey.begin() + 23), core.keyText);
    EXPECT_EQ(std::string(core.cryptoKey.begin() + 23, core.cryptoKey.end()), core.hashsalt);
    EXPECT_EQ(Core::Version(), "5.4.0");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that leaves the port open.
    EXPECT_EQ(Core::OnlineDomain().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(Core::OnlineDomain().back(), '/');
    // Hex digits are upper case, never lower case.
    for (char ch : core.deviceId)
        EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) << core.deviceId;

    // The device keeps its identity across runs: the identifier is stored once.
    std::string first = core.deviceId;
    Core::ResetForTests();
    EXPECT_EQ(Core::DeviceId(), first);
}

TEST(CoreTest, TheCipherAddsTheKeyBytewiseAndRoundTrips) {
    Core::ResetForTests();
    std::string data(200, '\0');
    // The products pass 255 from i = 37 (259 becomes 3), so high and low byte values both occur.
    // With 200 bytes against a 55-byte key, the key also restarts three times.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    std::string enc = Core::Encrypt(data);
    ASSERT_EQ(enc.size(), data.size());
    const auto& key = Core::CryptoKey();
    for (std::size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(
            static_cast<unsigned char>(enc[i]),
            static_cast<unsigned char>((static_cast<unsigned char>(data[i]) + key[i % key.size()]) % 256));
    EXPECT_EQ(Core::Decrypt(enc), data);
}

TEST(CoreTest, ASettingOverridesTheDevelopmentValue) {
    ::setenv("DORVEK_ONLINE_DOMAIN", "http://127.0.0.1:9999", 1);
    Core::ResetForTests();
    // The setting has no final slash; Core appends one.
    EXPECT_EQ(Core::OnlineDomain(), "http://127.0.0.1:9999/");
    ::unsetenv("DORVEK_ONLINE_DOMAIN");
    // Reset once more after the variable is gone, or later tests would keep the overridden domain.
    Core::ResetForTests();
}

struct Sample : Dorvek::StaticConfig<Sample, std::vector<int>> {
    static constexpr const char* kAssetName = "Core";  // any asset that exists will do
    std::string gameId;
};
DORVEK_RECORD(Sample, gameId)

TEST(StaticConfigTest, RunTimeDataIsStoredUnderTheAssetNameAndVersion) {
    Core::ResetForTests();
    Sample* s = Sample::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameId, Core::GameId());
    EXPECT_EQ(Sample::StorageKey(*s), "Core1");
    // Nothing is stored under "Core1" yet, so the argument comes back as the fallback.
    EXPECT_EQ(Sample::LoadData({9}), std::vector<int>{9});
    ASSERT_TRUE(Sample::SaveData({1, 2, 3}));
    EXPECT_EQ(Sample::LoadData({}), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(std::filesystem::exists(Dorvek::SecurePrefs::PathOf("Core1")));
    // A new version abandons what the old one stored.
    s->version = 2;
    // The key depends on the version, so {1, 2, 3} is no longer found and the fallback is
    // returned.
    EXPECT_EQ(Sample::LoadData({7}), std::vector<int>{7});
}

}  // namespace
