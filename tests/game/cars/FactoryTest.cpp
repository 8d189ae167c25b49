/*
 * Checks the catalogue of cars, wheels and materials that is read from a resource index. The
 * fixture tests use the shipped index and pin its prices, names and paints, and that each car's
 * factory parts can be found. The plain tests feed hand-made entries, or swap in a small index, to
 * pin the rules for price codes, wrapping and fallbacks. Materials has state of its own, so it is
 * reset whenever the index changes and around each fixture test.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/cars/Factory.h"
#include "game/records/CarsConfig.h"

namespace game {
namespace {

using File = Factory::File;
using Type = Factory::Materials::Type;

// Builds an index entry by hand. The tests use the first tag as the currency code, the second as
// the name or material type, and the second id as the amount.
File Entry(std::string dire, std::vector<std::string> tags, std::vector<int> ids) {
    File f;
    f.dire = dire;
    f.name = "entry";
    f.path = dire + f.name;
    f.tags = std::move(tags);
    f.ids = std::move(ids);
    return f;
}

// The shipped line-up, read through the generated resource index.
class FactoryCatalogue : public ::testing::Test {
  protected:
    void SetUp() override { Factory::Materials::ResetForTests(); }
    void TearDown() override { Factory::Materials::ResetForTests(); }
};

TEST_F(FactoryCatalogue, CarsByPositionWithPricesAndNames) {
    ASSERT_EQ(Factory::Cars::GetAll().size(), 8u);
    EXPECT_TRUE(Factory::Cars::Exist(0));
    EXPECT_TRUE(Factory::Cars::Exist(7));
    // Exist does not wrap, unlike the price and name lookups below.
    EXPECT_FALSE(Factory::Cars::Exist(8));
    EXPECT_FALSE(Factory::Cars::Exist(-1));
    EXPECT_EQ(Factory::Cars::GetPrice(0), (Price{PriceCurrency::Free, 0}));
    EXPECT_EQ(Factory::Cars::GetPrice(1), (Price{PriceCurrency::Money, 6000}));
    EXPECT_EQ(Factory::Cars::GetPrice(6), (Price{PriceCurrency::Key, 25}));
    EXPECT_EQ(Factory::Cars::GetPrice(7), (Price{PriceCurrency::Gold, 2500}));
    // With eight cars, position 14 wraps to 14 - 8 = 6; in the same way the name at 9 is that of
    // car 1.
    EXPECT_EQ(Factory::Cars::GetPrice(14), Factory::Cars::GetPrice(6));
    EXPECT_EQ(Factory::Cars::GetName(0), "Pars");
    EXPECT_EQ(Factory::Cars::GetName(9), "Simorgh");
    // Only positions past the end wrap; a negative one throws.
    EXPECT_THROW(Factory::Cars::GetPrice(-1), std::out_of_range);
}

TEST_F(FactoryCatalogue, WheelsByPosition) {
    ASSERT_EQ(Factory::Wheels::GetAll().size(), 6u);
    EXPECT_FALSE(Factory::Wheels::Exist(6));
    EXPECT_EQ(Factory::Wheels::GetPrice(0), (Price{PriceCurrency::Free, 0}));
    EXPECT_EQ(Factory::Wheels::GetPrice(4), (Price{PriceCurrency::Money, 3200}));
    // Six wheels, so 10 wraps to 4.
    EXPECT_EQ(Factory::Wheels::GetPrice(10), Factory::Wheels::GetPrice(4));
}

TEST_F(FactoryCatalogue, MaterialsCoverEveryTypeWithColoursFromTheMaterials) {
    std::map<Type, int> count;
    for (const auto& info : Factory::Materials::AllInfos()) ++count[info.type];
    EXPECT_GE(count[Type::Color], 8);
    EXPECT_GE(count[Type::Solid], 1);
    EXPECT_GE(count[Type::Metallic], 1);
    EXPECT_GE(count[Type::Satin], 1);
    EXPECT_GE(count[Type::Vinyl], 8);

    glm::vec4 red;
    ASSERT_TRUE(Factory::Materials::TryGetColor(2, red));
    EXPECT_NEAR(red.r, 198 / 255.0f, 1e-3f);
    EXPECT_NEAR(red.a, 1.0f, 1e-6f);
    // Starts at ones so that the zero check below proves the failed lookup cleared it, rather than
    // finding it untouched.
    glm::vec4 none(1.0f);
    EXPECT_FALSE(Factory::Materials::TryGetColor(20, none));  // a Solid paint, not a colour
    EXPECT_EQ(none, glm::vec4(0.0f));
    // 258 cut down to a byte would be 2, the red found above. The lookup must refuse it instead of
    // wrapping.
    EXPECT_FALSE(Factory::Materials::TryGetColor(256 + 2, none));  // ids are bytes

    const auto* solid = Factory::Materials::FindPaint(21);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->type, Type::Solid);
    EXPECT_NE(solid->colorA, solid->colorB);
    EXPECT_EQ(solid->price, (Price{PriceCurrency::Money, 500}));

    const auto vinyls = Factory::Materials::GetAllInfos([](const auto& i) { return i.type == Type::Vinyl; });
    ASSERT_FALSE(vinyls.empty());
    EXPECT_EQ(vinyls[0].color, glm::vec4(0.0f));
    // Two past a full round, so it must wrap to the vinyl at index 2. The file paths are compared
    // because the list here is a separate result of the filter.
    const auto* wrapped = Factory::Materials::FindVinyl(static_cast<int>(vinyls.size()) + 2);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->file.path, vinyls[2].file.path);
    EXPECT_EQ(Factory::Materials::VinylScale(vinyls[2]), 2.0f);
}

TEST_F(FactoryCatalogue, EveryCarsFactoryPartsExistInTheCatalogue) {
    const auto& basics = Factory::Get().carsBasics;
    // One body paint per car; the loop then checks that the parts each base model names can be
    // looked up.
    ASSERT_EQ(basics.bodyMaterialId.size(), Factory::Cars::GetAll().size());
    for (int car = 0; car < static_cast<int>(Factory::Cars::GetAll().size()); ++car) {
        const auto model = Factory::Cars::CreatBaseModel(car);
        const auto& c = model->customization;
        EXPECT_EQ(model->id, car);
        EXPECT_NE(Factory::Materials::FindPaint(c.bodyMaterialId), nullptr) << car;
        EXPECT_NE(Factory::Materials::FindPaint(c.glassMaterialId), nullptr) << car;
        glm::vec4 colour;
        EXPECT_TRUE(Factory::Materials::TryGetColor(c.lightColorId, colour)) << car;
        EXPECT_TRUE(Factory::Materials::TryGetColor(c.shadowColorId, colour)) << car;
        EXPECT_TRUE(Factory::Materials::TryGetColor(c.rimColorId, colour)) << car;
        EXPECT_TRUE(Factory::Wheels::Exist(c.wheelId)) << car;
        EXPECT_EQ(c.vinylId, 0);
        EXPECT_EQ(model->upgrades, CarUpgrades{});
    }
    // The authored configuration spreads its ranges over exactly this line-up.
    EXPECT_EQ(CarsConfig::Instance().count, static_cast<int>(Factory::Cars::GetAll().size()));
}

TEST(Factory, PriceCodes) {
    struct Case {
        std::vector<std::string> tags;
        std::vector<int> ids;
        Price price;
    };
    // The amount is the second id, so {4, 9, 2} costs 9, and a lone id leaves it at 0. An entry
    // without tags is priced in Store currency.
    const Case cases[] = {
        {{"x", "Name"}, {0, 70}, {PriceCurrency::Store, 70}},
        {{"k", "Name"}, {0, 3}, {PriceCurrency::Key, 3}},
        {{"g"}, {4, 9, 2}, {PriceCurrency::Gold, 9}},
        {{}, {4}, {PriceCurrency::Store, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Factory::GetPrice(Entry("Game/Cars/", c.tags, c.ids)), c.price);
    // An empty or unknown word falls back to Satin instead of failing.
    EXPECT_EQ(Factory::Materials::TypeFromWord(""), Type::Satin);
    EXPECT_EQ(Factory::Materials::TypeFromWord("Gloss"), Type::Satin);
    EXPECT_EQ(Factory::Materials::TypeFromWord("Metallic"), Type::Metallic);
}

TEST(Factory, BasicsWrapAndEmptyListsGiveZero) {
    // An empty list has nothing to wrap around, so it gives 0. For three values, index 4 wraps to
    // 1 and gives 5.
    EXPECT_EQ(Factory::Cars::GetBasic({}, 3), 0);
    EXPECT_EQ(Factory::Cars::GetBasic({4, 5, 6}, 4), 5);
    EXPECT_EQ(Factory::Cars::GetBasic({4, 5, 6}, 2), 6);
}

TEST(Factory, SmallIndexWrapsWheelsAndCars) {
    auto index = std::make_unique<Dorvek::ResourceFiles>();
    // Amounts are 100, 200 and 300, so each wheel can be told apart by price: position 4 wraps to
    // 1 and costs 200.
    for (int i = 0; i < 3; ++i)
        index->files.push_back(Entry("Game/Wheels/", {"m", "Wheel"}, {i, 100 * (i + 1)}));
    for (int i = 0; i < 5; ++i)
        index->files.push_back(Entry("Game/Cars/", {"g", "C" + std::to_string(i)}, {i, i}));
    // Lies in a folder below the cars' own and must not be counted, which the size of 5 checks.
    index->files.push_back(Entry("Game/Cars/Old/", {"g", "Hidden"}, {9, 9}));
    // The only material, with an empty type word, so it becomes Satin and leaves no vinyl to find.
    index->files.push_back(Entry("Game/Materials/", {"g", ""}, {5, 1}));
    Dorvek::ResourceFiles::SetInstanceForTests(std::move(index));
    // Must follow the swap, so that the materials are read from the small index and not kept from
    // an earlier one.
    Factory::Materials::ResetForTests();

    EXPECT_FALSE(Factory::Wheels::Exist(4));
    EXPECT_EQ(Factory::Wheels::GetPrice(4), (Price{PriceCurrency::Money, 200}));
    EXPECT_EQ(Factory::Cars::GetAll().size(), 5u);
    // Five cars, so 7 wraps to 2.
    EXPECT_EQ(Factory::Cars::GetName(7), "C2");
    ASSERT_EQ(Factory::Materials::AllInfos().size(), 1u);
    EXPECT_EQ(Factory::Materials::AllInfos()[0].type, Type::Satin);
    EXPECT_EQ(Factory::Materials::FindVinyl(0), nullptr);

    // Takes the small index away again and then clears the materials read from it, so later tests
    // do not see them.
    Dorvek::ResourceFiles::SetInstanceForTests(nullptr);
    Factory::Materials::ResetForTests();
}

// Distance is held between 3 and 300 and divided by 300 before the curve is read: 1 counts as 3
// and gives 0.01, 150 gives 0.5, and 1000 counts as 300 and gives 1.
TEST(Factory, NamePlateCurvesUseTheClampedDistance) {
    const auto& hud = Factory::Get().hudBasics;
    EXPECT_FLOAT_EQ(Factory::Hud::GetSize(1), hud.sizeCurve.Evaluate(3.0f / 300.0f));
    EXPECT_FLOAT_EQ(Factory::Hud::GetSize(1000), hud.sizeCurve.Evaluate(1.0f));
    EXPECT_FLOAT_EQ(Factory::Hud::GetHeight(150), hud.heightCurve.Evaluate(0.5f));
    // The authored plates grow with distance, so far names stay readable.
    EXPECT_LT(Factory::Hud::GetSize(10), Factory::Hud::GetSize(100));
    EXPECT_LT(Factory::Hud::GetSize(100), Factory::Hud::GetSize(300));
}

}  // namespace
}  // namespace game
