/*
 * Checks how purchases turn into item records, balance changes, popups and counter updates, all of
 * which live in static state shared by the whole process. The fixture resets that state before and
 * after each test and hooks recorders into it, so a test calls PurchaseLogic and then reads the
 * recorded events, confirmations and counter values. A paid unlock has to take the balance before
 * it runs the caller's callback, and a refused one must leave every recorder but the popup one
 * untouched. The last tests cover the conversion of prices to money and the letters that stand for
 * currencies.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/profile/Analytics.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/Profile.h"
#include "game/profile/PurchaseLogic.h"
#include "game/profile/ResourceCounters.h"

namespace game {
namespace {

// Records calls instead of drawing: plain updates go to shown, animated gains go to flown as
// amount and balance. Keeping them apart lets a test tell a payment from an earning.
struct FakeCounter : IResourceCounter {
    explicit FakeCounter(PriceCurrency c) : currency(c) {}
    PriceCurrency Currency() const override { return currency; }
    void SetValue(int balance) override { shown.push_back(balance); }
    void AnimateFrom(ScreenPoint, int amount, int balance) override { flown.push_back({amount, balance}); }
    PriceCurrency currency;
    std::vector<int> shown;
    std::vector<std::pair<int, int>> flown;
};

class PurchaseLogicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Profile::ResetForTests();
        Analytics::ResetForTests();
        EconomyPopups::ResetForTests();
        ResourceCounters::ResetForTests();
        // This callback and the next one capture the fixture, so they must not be called once it
        // is gone. TearDown does its resets while the vectors still exist.
        Analytics::OnEvent().Add([this](const AnalyticsEvent& e) { events.push_back(e); });
        EconomyPopups::openConfirm = [this](const ConfirmRequest& r) { confirms.push_back(r); };
        // The counters are registered by address; they are members so that they live until after
        // TearDown.
        ResourceCounters::Register(&gold);
        ResourceCounters::Register(&money);
    }
    void TearDown() override {
        ResourceCounters::ResetForTests();
        EconomyPopups::ResetForTests();
        Analytics::ResetForTests();
        Profile::ResetForTests();
    }
    std::vector<AnalyticsEvent> events;
    std::vector<ConfirmRequest> confirms;
    FakeCounter gold{PriceCurrency::Gold};
    FakeCounter money{PriceCurrency::Money};
};

TEST_F(PurchaseLogicTest, SkuJoinsPartCarAndItem) {
    EXPECT_EQ(PurchaseLogic::GetSku("ring", 3, 12), "ring_3_12");
    // A negative car number is joined as it stands, and underscores inside the part name are kept.
    EXPECT_EQ(PurchaseLogic::GetSku("vinyl_color", -1, 0), "vinyl_color_-1_0");
    EXPECT_FALSE(PurchaseLogic::Unlocked("ring", 3, 12).value);
    EXPECT_TRUE(PurchaseLogic::Unlock("ring", 3, 12));
    // A repeated unlock returns false, which tells the caller that nothing new was recorded.
    EXPECT_FALSE(PurchaseLogic::Unlock("ring", 3, 12));
    EXPECT_TRUE(PurchaseLogic::Unlocked("ring", 3, 12).value);
}

TEST_F(PurchaseLogicTest, UnlockCarRecordsEightCodesOnce) {
    auto model = std::make_shared<CarModel>();
    model->id = 4;
    // The eight fields set to 2 give the eight SKUs below, each ending in car id 4 and code 2. The
    // ninth field is 0 and adds no SKU.
    model->customization = CarCustomization{2, 2, 2, 2, 2, 2, 2, 2, 0};
    Profile::Car::SetSelected(1);
    PurchaseLogic::UnlockCar(model);
    // The second call must find everything recorded already: eight items and one car remain, with
    // no duplicates.
    PurchaseLogic::UnlockCar(model);
    std::vector<std::string> skus;
    for (const auto& item : Profile::Data().items) skus.push_back(item.sku);
    EXPECT_EQ(skus, (std::vector<std::string>{"body_color_4_2", "glass_color_4_2", "light_color_4_2",
                                              "shadow_color_4_2", "rim_color_4_2", "ring_4_2", "vinyl_4_2",
                                              "vinyl_color_4_2"}));
    ASSERT_EQ(Profile::Data().cars.size(), 1u);
    EXPECT_EQ(Profile::Data().cars[0], model);
    // Unlocking car 4 does not select it; the choice made before stays.
    EXPECT_EQ(Profile::Car::Selected(), 1);
}

TEST_F(PurchaseLogicTest, PayingWithTooLittleShowsThePopupAndKeepsTheBalance) {
    // One short of the price of 30, the closest balance that must still be refused.
    Profile::EarnGold(29, "login", "0");
    // Drops the events of the earning, so the check for no events below speaks of the refused
    // purchase alone.
    events.clear();
    int calls = 0;
    PurchaseLogic::UnlockItem(PriceCurrency::Gold, 30, "shop", "ring_0_3", [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Profile::Gems().value, 29);
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(confirms[0].text, "shop_not_enough");
    EXPECT_TRUE(confirms[0].byKey);
    EXPECT_TRUE(confirms[0].showOk);
    EXPECT_TRUE(confirms[0].showCancel);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(gold.shown.empty());

    // 29 + 1 = 30 equals the price exactly, which is enough and leaves 0.
    Profile::EarnGold(1, "login", "0");
    PurchaseLogic::UnlockItem(PriceCurrency::Gold, 30, "shop", "ring_0_3", [&] {
        ++calls;
        // The balance is already paid when the caller records the unlock.
        EXPECT_EQ(Profile::Gems().value, 0);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Profile::Gems().value, 0);
    // One plain update with the new balance, and on the gold counter only.
    EXPECT_EQ(gold.shown, std::vector<int>{0});
    EXPECT_TRUE(money.shown.empty());
    // Still the popup of the first attempt; a successful payment opens none.
    EXPECT_EQ(confirms.size(), 1u);
}

TEST_F(PurchaseLogicTest, FreeAndStorePrices) {
    events.clear();
    int calls = 0;
    // The amount 99 is ignored for a free price: the callback runs at once, without an event or a
    // popup.
    PurchaseLogic::UnlockItem(Price{PriceCurrency::Free, 99}, "shop", "x", [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(confirms.empty());
    // A free item may come without a callback; the call just has to return.
    PurchaseLogic::UnlockItem(PriceCurrency::Free, 0, "shop", "x", nullptr);

    // A store price grants nothing yet: the callback is not run, so calls stays at 1, and a notice
    // without a cancel button opens.
    PurchaseLogic::UnlockItem(PriceCurrency::Store, 1, "shop", "x", [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(confirms[0].text, "not implemented yet!");
    EXPECT_FALSE(confirms[0].byKey);
    EXPECT_FALSE(confirms[0].showCancel);
}

TEST_F(PurchaseLogicTest, MoneyWorthAndSums) {
    struct Case {
        Price price;
        int money;
    };
    // The expected values give the rates: gold 150 / 3 = 50, key 1000 / 2 = 500, store 2000 / 2 =
    // 1000, money 1. Free is worth 0 whatever its amount.
    for (const Case& c : {Case{{PriceCurrency::Free, 99}, 0}, Case{{PriceCurrency::Gold, 3}, 150},
                          Case{{PriceCurrency::Money, 70}, 70}, Case{{PriceCurrency::Key, 2}, 1000},
                          Case{{PriceCurrency::Store, 2}, 2000}}) {
        EXPECT_EQ(PurchaseLogic::ConverToMoney(c.price), c.money) << CurrencyName(c.price.currency);
    }
    // 2 * 50 + 1 * 500 = 600, and the result is always stated in money here, even when neither
    // price was.
    EXPECT_EQ(PurchaseLogic::SumAsMoney({PriceCurrency::Gold, 2}, {PriceCurrency::Key, 1}),
              (Price{PriceCurrency::Money, 600}));
    EXPECT_EQ(PurchaseLogic::SumAsMoney({PriceCurrency::Free, 99}, {PriceCurrency::Money, 10}),
              (Price{PriceCurrency::Money, 10}));
}

TEST_F(PurchaseLogicTest, PriceLetters) {
    EXPECT_EQ(CurrencyFromLetter("f"), PriceCurrency::Free);
    EXPECT_EQ(CurrencyFromLetter("g"), PriceCurrency::Gold);
    EXPECT_EQ(CurrencyFromLetter("m"), PriceCurrency::Money);
    EXPECT_EQ(CurrencyFromLetter("k"), PriceCurrency::Key);
    // Anything but the four lower-case letters falls back to Store, including a capital letter and
    // an empty string.
    EXPECT_EQ(CurrencyFromLetter("x"), PriceCurrency::Store);
    EXPECT_EQ(CurrencyFromLetter("G"), PriceCurrency::Store);
    EXPECT_EQ(CurrencyFromLetter(""), PriceCurrency::Store);
}

}  // namespace
}  // namespace game
