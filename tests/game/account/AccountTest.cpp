/*
 * Checks how the player's profile is packed into its compact account forms, unpacked again, and
 * saved. The tests fill the global Profile, convert it through Account and compare JSON or read
 * the stored copy back from SecurePrefs. Saving writes locally first and sends only once data has
 * been fetched; a transferred account stops saving altogether. Profile, Account and the storage
 * key are global, so each test starts and ends with a reset.
 */
#include "game/account/Account.h"

#include <gtest/gtest.h>

#include "engine/core/Device.h"
#include "engine/core/Engine.h"
#include "framework/storage/SecurePrefs.h"
#include "game/profile/Profile.h"
#include "game/records/CarModel.h"

namespace game {
namespace {

class AccountTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed key lets a test read back what it stored.
        Dorvek::SecurePrefs::SetKey(std::string_view("account-test-key-0123456789"));
        Account::ResetForTests();
        Profile::ResetForTests();
    }
    void TearDown() override {
        Account::ResetForTests();
        Profile::ResetForTests();
        Dorvek::SecurePrefs::ResetForTests();
    }
    // Fills every slot after the id with a pattern from 0 to 4 that depends on slot and id, so a
    // shifted or swapped value shows up. For id 4, slot 1 is (7 + 4) % 5 = 1 and slot 2 is (14 +
    // 4) % 5 = 3.
    static CarModelPtr Car(int id) {
        auto car = std::make_shared<CarModel>();
        std::vector<std::int32_t> a(CarModel::ArraySize, 0);
        a[0] = id;
        for (int i = 1; i < CarModel::ArraySize; ++i) a[i] = (i * 7 + id) % 5;
        car->ReadFromArray(std::span<const std::int32_t>(a), 0);
        return car;
    }
};

// Each known word shrinks to one sign together with its underscore: "rim_ring_vinyl_" becomes
// "$%^". Text without such a word, and the empty string, pass through unchanged. Both directions
// are checked, as the short form must lead back to the same sku.
TEST_F(AccountTest, SkusTravelShortAndComeBackWhole) {
    const std::pair<std::string, std::string> cases[] = {
        {"body_color_3", "~&3"},    {"glass_2_7", "!2_7"},    {"light_shadow_1", "@#1"},
        {"rim_ring_vinyl_", "$%^"}, {"nickname", "nickname"}, {"", ""},
    };
    for (const auto& [sku, minimal] : cases) {
        EXPECT_EQ(Account::SkuToMinimal(sku), minimal) << sku;
        EXPECT_EQ(Account::MinimalToSku(minimal), sku) << minimal;
    }
}

TEST_F(AccountTest, PrivateAndPublicFormsCarryTheProfile) {
    Profile::EarnGold(20, "t", "t");
    Profile::EarnMoney(2000, "t", "t");
    Profile::EarnKeys(3, "t", "t");
    Profile::Car::Add(Car(0));
    Profile::Car::Add(Car(4));
    Profile::Car::SetSelected(4);
    Profile::Items::Add("body_color_3");
    Profile::Items::Add("rim_1_2");

    engine::Json pub = engine::Json::parse(Account::ConvertProfileDataToPublicData());
    // The first 16 characters pin the key order and the compact layout; the 4 is the selected car.
    EXPECT_EQ(pub.dump().substr(0, 16), R"({"i":[1,4],"ic":)");
    ASSERT_EQ(pub["ic"].size(), 2u);
    EXPECT_EQ(pub["ic"][0]["i"].size(), 16u);

    std::string priv = Account::ConvertProfileDataToPrivateData();
    engine::Json p = engine::Json::parse(priv);
    // After the leading 0 come gold, money, keys and the selected car.
    EXPECT_EQ(p["i"], engine::Json::parse("[0,20,2000,3,4]"));
    EXPECT_EQ(p["it"], engine::Json::parse(R"(["~&3","$1_2"])"));
    EXPECT_EQ(p["ic"][1]["i"][0], 4);

    // And back: the profile JSON built from the private form holds the same cars and skus.
    std::string profileJson = Account::ConvertPrivateDateToProfileData(priv);
    // Taken before the reset, which wipes the profile the rebuilt one is compared with.
    std::string before = Profile::Serialize();
    Profile::ResetForTests();
    Profile::Deserialize(profileJson);
    engine::Json a = engine::Json::parse(before), b = engine::Json::parse(Profile::Serialize());
    EXPECT_EQ(a["cars"], b["cars"]);
    EXPECT_EQ(b["items"][0]["sku"], "body_color_3");
    EXPECT_EQ(Profile::Coins().value, 2000);
    EXPECT_EQ(Profile::Car::Selected(), 4);
}

// Covers empty text, broken JSON, missing or too short arrays, a car with a single number, and
// counts outside 0 to 1000000000. That upper limit itself is accepted, while 1000000001 throws.
TEST_F(AccountTest, UnusableSavedGamesAreRefused) {
    for (const char* bad : {"", "not json", "{}", R"({"i":[1,2]})", R"({"i":[1,2,3,4,5],"ic":[{"i":[1]}]})",
                            // Counts no play makes: a broken or forged save is refused, never adopted.
                            R"({"i":[3,2147483647,10,0,0]})", R"({"i":[3,5,-5,0,0]})",
                            R"({"i":[-1,5,5,0,0]})", R"({"i":[3,5,5,1000000001,0]})"}) {
        EXPECT_ANY_THROW(Account::ConvertPrivateDateToProfileData(bad)) << bad;
    }
    // The largest counts a save may hold still load.
    const engine::Json db = engine::Json::parse(
        Account::ConvertPrivateDateToProfileData(R"({"i":[0,1000000000,1000000000,0,0]})"));
    EXPECT_TRUE(db.is_object());
}

TEST_F(AccountTest, SaveStoresLocallyAndSendsOnlyAfterTheFirstFetch) {
    Profile::EarnMoney(10, "t", "t");
    // The optional separates a callback that never ran from one that reported false.
    std::optional<bool> result;
    Account::Save([&](bool ok) { result = ok; }, true);
    // Nothing was ever fetched on this device, so nothing is sent: the callback says false at once.
    EXPECT_EQ(result, false);
    EXPECT_FALSE(Account::Local().privateData.empty());
    // The default passed here is an empty record, so a match with the non-empty private data
    // proves that the save reached storage.
    auto stored = Dorvek::SecurePrefs::GetObject<Account::LocalData>(Account::StorageKey, {});
    EXPECT_EQ(stored.privateData, Account::Local().privateData);
    EXPECT_EQ(stored.publicData, Account::Local().publicData);
}

TEST_F(AccountTest, TransferringStopsEverySave) {
    std::string key;
    std::function<void()> close;
    // Replaces the dialog with a hook that keeps its key and close action, so the test decides
    // when the dialog closes.
    Account::showConfirm = [&](const std::string& k, std::function<void()> onClose) {
        key = k;
        close = std::move(onClose);
    };
    Account::Transferred("new-token-123");
    EXPECT_EQ(key, "transferred_need_close");
    bool called = false;
    Account::Save([&](bool) { called = true; }, true);
    // Unlike a save that is merely not sent, which reports false, a save after a transfer does not
    // call back at all.
    EXPECT_FALSE(called);
    ASSERT_TRUE(close);
    // Closing leaves the new token in memory and in storage, with the received flag off.
    close();
    EXPECT_EQ(Account::Local().token, "new-token-123");
    EXPECT_FALSE(Account::Local().recievedData);
    EXPECT_EQ(Dorvek::SecurePrefs::GetObject<Account::LocalData>(Account::StorageKey, {}).token,
              "new-token-123");
    // A quit request is device-wide, so it is cleared before the next test.
    engine::Device::ClearQuitRequest();
}

}  // namespace
}  // namespace game
