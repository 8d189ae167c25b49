/*
 * Drives the static Profile through its public calls and checks balances, owned items and cars,
 * the stored text and the startup action. Profile and Analytics are process-wide, so the fixture
 * resets both around each test and records raised events in a vector that tests compare with
 * expected ones. The persistence tests feed text from Serialize back into Deserialize, which also
 * counts a session. Tests that touch SecurePrefs, the engine or the loader clean up that state
 * themselves, because the fixture does not cover it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Settings.h"
#include "engine/core/Task.h"
#include "framework/Loader.h"
#include "framework/storage/SecurePrefs.h"
#include "game/profile/Analytics.h"
#include "game/profile/Profile.h"

namespace game {
namespace {

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Profile::ResetForTests();
        Analytics::ResetForTests();
        // The handler captures the fixture's address and its token is not kept, so TearDown relies
        // on the Analytics reset to detach it before the fixture is destroyed.
        Analytics::OnEvent().Add([this](const AnalyticsEvent& e) { events.push_back(e); });
    }
    void TearDown() override {
        Profile::ResetForTests();
        Analytics::ResetForTests();
    }
    std::vector<AnalyticsEvent> events;
};

// Zero and negative amounts are ignored altogether: the balance stays at 0 and no event is raised.
TEST_F(ProfileTest, EarningRaisesOneEventPerPositiveAmount) {
    Profile::EarnMoney(0, "game", "collect");
    Profile::EarnMoney(-5, "game", "collect");
    EXPECT_EQ(Profile::Coins().value, 0);
    EXPECT_TRUE(events.empty());

    Profile::EarnMoney(150, "game", "collect");
    Profile::EarnGold(20, "login", "0");
    Profile::EarnKeys(3, "mission", "soccer");
    EXPECT_EQ(Profile::Coins().value, 150);
    EXPECT_EQ(Profile::Gems().value, 20);
    EXPECT_EQ(Profile::Keys().value, 3);
    // The event names differ from the balance names: Coins is reported as "money", Gems as "gold"
    // and Keys as "key". The order is that of the calls.
    const std::vector<AnalyticsEvent> expected = {
        {"earned", "money", 150, "game", "collect"},
        {"earned", "gold", 20, "login", "0"},
        {"earned", "key", 3, "mission", "soccer"},
    };
    EXPECT_EQ(events, expected);
}

TEST_F(ProfileTest, SpendingNeedsTheWholeAmount) {
    Profile::EarnGold(100, "login", "0");
    // Drops the event raised by the setup earning, so the count below covers the spending calls
    // alone.
    events.clear();
    EXPECT_TRUE(Profile::SpendGold(100, "shop", "ring_0_1").value);
    EXPECT_EQ(Profile::Gems().value, 0);
    EXPECT_FALSE(Profile::SpendGold(1, "shop", "ring_0_2").value);
    EXPECT_EQ(Profile::Gems().value, 0);
    EXPECT_TRUE(Profile::SpendGold(0, "shop", "free").value);
    // Three SpendGold calls leave two events: the 100 and the zero price. The refused call raises
    // none, since nothing was paid.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (AnalyticsEvent{"spent", "gold", 100, "shop", "ring_0_1"}));
    EXPECT_EQ(events[1].value, 0);

    EXPECT_FALSE(Profile::SpendMoney(1, "shop", "x").value);
    EXPECT_FALSE(Profile::SpendKeys(1, "shop", "x").value);
}

TEST_F(ProfileTest, BalancesStopAtTheIntRange) {
    // 2147483000 + 10000 would be 2147493000, which is 9353 above the largest int, so the balance
    // stops at 2147483647 instead of wrapping to a negative number.
    Profile::EarnMoney(2147483000, "league", "rank_1");
    Profile::EarnMoney(10000, "league", "rank_1");
    EXPECT_EQ(Profile::Coins().value, 2147483647);
    // A negative price is accepted, but it must not push the balance past the ceiling.
    EXPECT_TRUE(Profile::SpendMoney(-10, "shop", "x").value);
    EXPECT_EQ(Profile::Coins().value, 2147483647);
}

TEST_F(ProfileTest, TamperedBalanceReadsZeroAndCannotBeSpent) {
    Profile::EarnMoney(500, "login", "0");
    auto& coins = Profile::Data().coins;
    // Keeps the key and the encrypted value of 500 and changes just the third part, so the parts
    // no longer agree with each other.
    coins = Dorvek::CryptoInt::FromParts(coins.k, coins.v, 9999);
    EXPECT_EQ(Profile::Coins().value, 0);
    EXPECT_FALSE(Profile::SpendMoney(1, "shop", "x").value);
    Profile::EarnMoney(10, "game", "collect");
    // Earning onto a balance that failed its check starts from zero: 0 + 10 gives 10, not 510 or
    // 10009. It also makes the stored parts consistent again.
    EXPECT_EQ(Profile::Coins().value, 10);
}

TEST_F(ProfileTest, ResultsAreSharedObjects) {
    Profile::EarnGold(7, "login", "0");
    Profile::EarnMoney(2000, "login", "0");
    // The numbers are copied out at once, because the next getter call overwrites the object that
    // this one returned.
    const int gems = Profile::Gems().value;
    const int coins = Profile::Coins().value;
    EXPECT_EQ(gems, 7);
    EXPECT_EQ(coins, 2000);
    Dorvek::ResultInt& g = Profile::Gems();
    Dorvek::ResultInt& c = Profile::Coins();
    EXPECT_EQ(&g, &c);
    // Coins() ran last and wrote 2000 into the shared object, so the reference obtained from
    // Gems() now shows coins as well. Callers must not hold two of these results at the same time.
    EXPECT_EQ(g.value, 2000);
}

TEST_F(ProfileTest, ItemsAndCarsAreAddedOnce) {
    EXPECT_TRUE(Profile::Items::Add("ring_3_12"));
    EXPECT_FALSE(Profile::Items::Add("ring_3_12"));
    // Item names are compared with their case, so the upper-case spelling counts as a different
    // item.
    EXPECT_FALSE(Profile::Items::Exist("RING_3_12").value);
    EXPECT_TRUE(Profile::Items::Exist("ring_3_12").value);
    ASSERT_EQ(Profile::Data().items.size(), 1u);
    EXPECT_EQ(Profile::Data().items[0].time, 0);

    auto first = std::make_shared<CarModel>();
    first->id = 2;
    first->upgrades.speed = 3;
    auto second = std::make_shared<CarModel>();
    second->id = 2;
    EXPECT_TRUE(Profile::Car::Add(first));
    // A duplicate is recognised by id alone: the two cars differ in speed, yet the second is
    // refused and the first keeps its place and its upgrades.
    EXPECT_FALSE(Profile::Car::Add(second));
    ASSERT_EQ(Profile::Data().cars.size(), 1u);
    EXPECT_EQ(Profile::Data().cars[0], first);  // the same object, not a copy

    // Selecting an id that is not owned does not fail here; it shows up as a null Current(), which
    // callers have to check.
    Profile::Car::SetSelected(5);
    EXPECT_EQ(Profile::Car::Current(), nullptr);
    Profile::Car::SetSelected(2);
    EXPECT_EQ(Profile::Car::Current(), first);
    EXPECT_TRUE(Profile::Car::Exist(2).value);
    EXPECT_FALSE(Profile::Car::Exist(-1).value);
}

TEST_F(ProfileTest, SerializeWritesTheStoredForm) {
    Profile::EarnGold(20, "login", "0");
    Profile::Items::Add("body_color_0_1");
    auto car = std::make_shared<CarModel>();
    car->id = -3;
    Profile::Car::Add(car);
    const engine::Json j = engine::Json::parse(Profile::Serialize());
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The vectors are compared in order, so moving a written key fails this test just as renaming
    // one does.
    EXPECT_EQ(keys, (std::vector<std::string>{"sessions", "gems", "coins", "keys", "selectedCar", "items",
                                              "cars", "challenges"}));
    EXPECT_EQ(j["gems"]["c"], 20);
    EXPECT_TRUE(j["gems"].contains("k"));
    EXPECT_TRUE(j["gems"].contains("v"));
    // Comparing the dumped text fixes the key order and the absence of further keys, which single
    // lookups would not notice.
    EXPECT_EQ(j["items"][0].dump(), R"({"sku":"body_color_0_1","time":0})");
    EXPECT_EQ(j["cars"][0]["id"], -3);
}

TEST_F(ProfileTest, DeserializeCountsASessionAndSurvivesBadText) {
    Profile::EarnGold(20, "login", "0");
    const std::string saved = Profile::Serialize();

    engine::Json j = engine::Json::parse(saved);
    j["sessions"] = Dorvek::CryptoInt(4);
    EXPECT_TRUE(Profile::Deserialize(j.dump()));
    // The loaded count of 4 becomes 5 because Deserialize adds the session that is now starting.
    EXPECT_EQ(Profile::Data().sessions.Value(), 5);
    EXPECT_FALSE(Profile::IsFirstSession());
    EXPECT_EQ(Profile::Gems().value, 20);

    // Short, torn and hostile texts keep what is loaded, and still count the session.
    for (const std::string& bad :
         {std::string(""), std::string("{}"), saved.substr(0, saved.size() / 2),
          std::string(R"({"gems":"lots","coins":[1,2,3]})"), std::string(R"([1,2,3,4,5,6])"),
          std::string(R"({"cars":[{"id":"x"}]})")}) {
        // Read anew on each pass, since every Deserialize call raises the count, even one that
        // could not use its text.
        const int before = Profile::Data().sessions.Value();
        // The result is true for unreadable text too, so it does not tell a caller whether the
        // text was used.
        EXPECT_TRUE(Profile::Deserialize(bad));
        EXPECT_EQ(Profile::Gems().value, 20) << bad;
        EXPECT_EQ(Profile::Data().sessions.Value(), before + 1);
    }
}

TEST_F(ProfileTest, NewPlayerReachesTheFirstSessionOnce) {
    EXPECT_TRUE(Profile::Deserialize(""));
    // Empty text leaves the count at 0, the starting session makes it 1, and that is the first
    // session. The round trip below makes it 2.
    EXPECT_TRUE(Profile::IsFirstSession());
    EXPECT_TRUE(Profile::Deserialize(Profile::Serialize()));
    EXPECT_FALSE(Profile::IsFirstSession());
    EXPECT_EQ(Profile::Data().sessions.Value(), 2);
}

TEST_F(ProfileTest, MissingKeysKeepDefaults) {
    // The value is encrypted with the same key that is written as "k", so the parts agree with the
    // plain 70. A mismatch would make the balance read zero.
    EXPECT_TRUE(Profile::Deserialize(R"({"coins":{"k":5,"v":)" +
                                     std::to_string(Dorvek::CryptoInt::Encrypt(70, 5)) + R"(,"c":70}})"));
    EXPECT_EQ(Profile::Coins().value, 70);
    EXPECT_EQ(Profile::Gems().value, 0);
    EXPECT_TRUE(Profile::Data().cars.empty());
    EXPECT_EQ(Profile::Data().sessions.Value(), 1);
}

TEST_F(ProfileTest, StoredProfileDataIsReadFirst) {
    Dorvek::SecurePrefs::SetKey(std::string_view("0123456789abcdef0123456789abcdef0123456789abcdef0123456"));
    Profile::Database stored;
    stored.keys = Dorvek::CryptoInt(9);
    ASSERT_TRUE(Dorvek::SecurePrefs::SetObject(Profile::StorageKey, stored));
    // This text holds no usable profile, so the 9 keys below can come from nowhere but the object
    // stored above.
    EXPECT_TRUE(Profile::Deserialize("short"));
    EXPECT_EQ(Profile::Keys().value, 9);
    Dorvek::SecurePrefs::ClearData();
    Dorvek::SecurePrefs::ResetForTests();
}

TEST_F(ProfileTest, ResetEmptiesEverything) {
    Dorvek::SecurePrefs::SetKey(std::string_view("0123456789abcdef0123456789abcdef0123456789abcdef0123456"));
    engine::Settings::SetInt("AudioManager.MusicVolume", 3);
    ASSERT_TRUE(Dorvek::SecurePrefs::SetObject("Account.LocalData", 1));
    Profile::EarnGold(20, "login", "0");
    Profile::Reset();
    // Reset also asks the application to quit. The request is global, so it is cleared at once to
    // keep it from reaching later tests.
    EXPECT_TRUE(engine::Device::QuitRequested());
    engine::Device::ClearQuitRequest();
    EXPECT_EQ(Profile::Gems().value, 0);
    EXPECT_FALSE(engine::Settings::HasKey("AudioManager.MusicVolume"));
    // The -1 is the fallback passed in, so getting it back shows that the entry is gone.
    EXPECT_EQ(Dorvek::SecurePrefs::GetObject("Account.LocalData", -1), -1);
    Dorvek::SecurePrefs::ResetForTests();
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST_F(ProfileTest, StartupActionGrantsTheFirstSessionOnce) {
    int grants = 0;
    Profile::OnFirstSession().Add([&] { ++grants; });
    engine::Engine::Init();
    for (int start = 0; start < 3; ++start) {
        // Each pass stands for one application start. The round trip moves the session count
        // through 1, 2 and 3, so the first pass alone meets the first-session condition.
        Profile::Deserialize(Profile::Serialize());
        auto state = engine::Tasks::Run(Profile::StartupAction(), "profile");
        engine::Engine::Step(1.0f / 60.0f);
        engine::Engine::Step(1.0f / 60.0f);
        EXPECT_TRUE(state->done);
    }
    EXPECT_EQ(grants, 1);
    EXPECT_EQ(Profile::Data().sessions.Value(), 3);
    ASSERT_TRUE(Dorvek::Loader::Caption().has_value());
    engine::Engine::Reset();
}

TEST_F(ProfileTest, StartupActionIsRegisteredAtOrder100) {
    // Clears earlier registrations so that the size check counts this one alone; the reset at the
    // end keeps the entry from leaking into other tests.
    Dorvek::Loader::ResetForTests();
    Profile::RegisterStartup();
    ASSERT_EQ(Dorvek::Loader::Actions().size(), 1u);
    EXPECT_EQ(Dorvek::Loader::Actions()[0].order, 100);
    Dorvek::Loader::ResetForTests();
}

}  // namespace
}  // namespace game
