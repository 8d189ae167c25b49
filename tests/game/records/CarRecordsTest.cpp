/*
 * Fixes the three external forms of a CarModel: a byte record for network buffers, a run of
 * integers inside a larger array, and JSON. Each form is compared with literal values as well as
 * read back, since a matching mistake in writer and reader would survive a round trip. The byte
 * and integer forms leave out suspension, while JSON carries it. Reads and writes that lack room
 * must throw and leave their target as it was.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "game/records/CarModel.h"

namespace game {
namespace {

using Dorvek::Network::BufferError;
using Dorvek::Network::BufferReader;
using Dorvek::Network::BufferWriter;

CarModel SampleModel() {
    CarModel m;
    m.id = 3;
    m.upgrades = CarUpgrades{2, 2, 2, 2, 2, CarOptions::Arcade | CarOptions::Nitros, CarOptions::Arcade};
    // The nine values differ from each other, so two customization fields written in the wrong
    // order show up in the comparisons.
    m.customization = CarCustomization{1, 2, 3, 4, 5, 6, 7, 8, 9};
    return m;
}

TEST(CarRecords, ByteFormIsEighteenBytesWithoutSuspension) {
    BufferWriter writer(64);
    SampleModel().WriteToBuffer(writer);
    ASSERT_EQ(writer.Length(), CarModel::ByteSize);
    // One byte for the id, five for the levels, two each for options and drive mode with the low
    // byte first, then eight for customization: 1 + 5 + 4 + 8 = 18. The 33 is Arcade (1) plus
    // Nitros (32).
    const std::vector<std::uint8_t> expected = {3, 2, 2, 2, 2, 2, 33, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::vector<std::uint8_t>(writer.Bytes().begin(), writer.Bytes().begin() + writer.Length()),
              expected);

    CarModel read;
    read.customization.suspension = 42;  // not on the wire: reading keeps it
    BufferReader reader;
    reader.Reset(writer.Bytes());
    read.ReadFromBuffer(reader);
    EXPECT_EQ(reader.Posision(), CarModel::ByteSize);
    CarModel expectedModel = SampleModel();
    expectedModel.customization.suspension = 42;
    EXPECT_EQ(read, expectedModel);
}

TEST(CarRecords, NegativeIdSurvivesTheByteForm) {
    CarModel m;  // id -1: no car
    BufferWriter writer(18);
    m.WriteToBuffer(writer);
    // The id takes a single byte, so -1 is written as 0xFF and must be read back as a signed
    // value.
    EXPECT_EQ(writer.Bytes()[0], 0xFF);
    CarModel read;
    // A new model already has id -1, so another id is set first to show that the read really
    // changed it.
    read.id = 5;
    BufferReader reader;
    reader.Reset(writer.Bytes());
    read.ReadFromBuffer(reader);
    EXPECT_EQ(read.id, -1);
}

TEST(CarRecords, ShortBuffersRaiseAndChangeNothing) {
    BufferWriter writer(17);
    writer.AppendByte(0xAA);
    EXPECT_THROW(SampleModel().WriteToBuffer(writer), BufferError);
    // Of 17 bytes one is taken, leaving 16 for an 18-byte record. The length is still 1, so no
    // part of the record was left behind.
    EXPECT_EQ(writer.Length(), 1);

    // Holds 10 of the 18 bytes, starting with id 7. A reader that assigned fields as it went would
    // leave that id in the model before it threw.
    std::array<std::uint8_t, 10> torn{7, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    BufferReader reader;
    reader.Reset(torn);
    CarModel model = SampleModel();
    EXPECT_THROW(model.ReadFromBuffer(reader), BufferError);
    EXPECT_EQ(model, SampleModel());
}

TEST(CarRecords, IntegerFormHasSixteenElements) {
    std::array<std::int32_t, 20> array{};
    // Returns the number of elements used, not the end position. Options and drive mode take one
    // element each here, hence 16 instead of 18.
    EXPECT_EQ(SampleModel().WriteToArray(array, 2), 16);
    const std::array<std::int32_t, 16> expected = {3, 2, 2, 2, 2, 2, 33, 1, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(array[i + 2], expected[i]) << i;
    // The elements next to the written range, indices 2 to 17, must stay untouched.
    EXPECT_EQ(array[0], 0);
    EXPECT_EQ(array[18], 0);

    CarModel read;
    EXPECT_EQ(read.ReadFromArray(array, 2), 16);
    CarModel expectedModel = SampleModel();
    expectedModel.customization.suspension = 0;
    EXPECT_EQ(read, expectedModel);
}

TEST(CarRecords, IntegerFormTruncatesToFieldWidths) {
    // Values wider than their field lose the upper bits without an error: 260 becomes 4, 0x10021
    // becomes 0x21, -1 becomes 0xFFFF in the 16-bit drive mode, and 511 becomes 255.
    std::array<std::int32_t, 16> array = {383, 256 + 4, 0, 0, 0, 0, 0x10021, -1, 511, 0, 0, 0, 0, 0, 0, 0};
    CarModel read;
    read.ReadFromArray(array, 0);
    EXPECT_EQ(read.id, 127);  // 383 = 0x17F
    EXPECT_EQ(read.upgrades.acceleration, 4);
    EXPECT_EQ(static_cast<int>(read.upgrades.options), 0x21);
    EXPECT_EQ(static_cast<int>(read.upgrades.driveMode), 0xFFFF);
    EXPECT_EQ(read.customization.bodyMaterialId, 255);
}

TEST(CarRecords, IntegerFormRejectsShortArrays) {
    std::array<std::int32_t, 16> array{};
    array.fill(9);
    // Offset 1 leaves 15 of the 16 elements needed. The fill value of 9 would reveal a partial
    // write.
    EXPECT_THROW(SampleModel().WriteToArray(array, 1), std::out_of_range);
    EXPECT_THROW(SampleModel().WriteToArray(array, -1), std::out_of_range);
    for (int v : array) EXPECT_EQ(v, 9);
    CarModel model = SampleModel();
    EXPECT_THROW(model.ReadFromArray(array, 1), std::out_of_range);
    EXPECT_EQ(model, SampleModel());
}

TEST(CarRecords, OptionSwitchesTouchOnlyTheirBit) {
    CarUpgrades u;
    u.options = static_cast<CarOptions>(33);
    EXPECT_TRUE(u.UseNitros());
    EXPECT_FALSE(u.UseTurbo());
    u.SetUseTurbo(true);
    // The start value 33 is 32 (nitros) + 1. Turbo adds 64 to give 97, clearing nitros leaves 65,
    // and the exhaust flame adds 128 to give 193.
    EXPECT_EQ(static_cast<int>(u.options), 97);
    u.SetUseNitros(false);
    EXPECT_EQ(static_cast<int>(u.options), 65);
    u.SetUseExhaustFlame(true);
    EXPECT_EQ(static_cast<int>(u.options), 193);
    EXPECT_TRUE(u.UseExhaustFlame());
}

TEST(CarRecords, JsonKeysInDeclarationOrderAndDefaultsForMissingKeys) {
    const engine::Json j = SampleModel();
    EXPECT_EQ(
        j.dump(),
        R"({"id":3,"upgrades":{"acceleration":2,"handling":2,"speed":2,"brake":2,"nitros":2,"options":33,)"
        R"("driveMode":1},"customization":{"bodyMaterialId":1,"glassMaterialId":2,"lightColorId":3,)"
        R"("shadowColorId":4,"rimColorId":5,"wheelId":6,"vinylId":7,"vinylColorId":8,"suspension":9}})");
    EXPECT_EQ(j.get<CarModel>(), SampleModel());

    const auto partial =
        engine::Json::parse(R"({"upgrades":{"speed":4},"customization":{"wheelId":2}})").get<CarModel>();
    EXPECT_EQ(partial.id, -1);
    EXPECT_EQ(partial.upgrades.speed, 4);
    EXPECT_EQ(partial.upgrades.acceleration, 0);
    EXPECT_EQ(partial.customization.wheelId, 2);
    EXPECT_EQ(partial.customization.suspension, 0);

    // A missing key falls back to its default, but a key of the wrong type throws, so code that
    // loads stored text has to handle the exception.
    EXPECT_THROW(engine::Json::parse(R"({"id":"three"})").get<CarModel>(), engine::Json::exception);
}

}  // namespace
}  // namespace game
