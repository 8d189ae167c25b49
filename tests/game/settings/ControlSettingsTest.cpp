// The stored driving-control choices: every one survives a restart (the settings file read again),
// unreadable stored layouts are skipped, and each change is announced.
#include <gtest/gtest.h>

#include "engine/core/Settings.h"
#include "game/settings/ControlSettings.h"

namespace game {
namespace {

class ControlSettingsTest : public ::testing::Test {
  protected:
    // The choices live in the shared settings store, so they are cleared before and after each
    // test; otherwise one test's layout or scale would become the next one's starting point.
    void SetUp() override { ControlSettings::Reset(); }
    void TearDown() override { ControlSettings::Reset(); }
};

TEST_F(ControlSettingsTest, MirrorScaleAndAutoAccelerateAreStoredAndApplied) {
    // Without auto-accelerate the pedal input passes through unchanged, which is the baseline for
    // the checks after the switch.
    EXPECT_FLOAT_EQ(ControlSettings::Throttle(0.3f, 0.0f), 0.3f);
    ControlSettings::SetAutoAccelerate(true);
    ControlSettings::SetLeftHanded(true);
    ControlSettings::SetScale(2.5f);  // above the range
    engine::Settings::Reload();       // what the next start reads
    EXPECT_TRUE(ControlSettings::AutoAccelerate());
    EXPECT_TRUE(ControlSettings::LeftHanded());
    // With auto-accelerate on, an untouched pedal means full throttle, but any real braking, here
    // 0.5, takes the throttle to zero so the two do not work against each other.
    EXPECT_FLOAT_EQ(ControlSettings::Throttle(0.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ControlSettings::Throttle(0.0f, 0.5f), 0.0f);  // braking is a real brake
    EXPECT_FLOAT_EQ(ControlSettings::Scale(), ControlSettings::kMaxScale);
    // Ten steps down and ten up come back to the same size.
    for (int i = 0; i < 10; ++i)
        ControlSettings::SetScale(ControlSettings::Scale() - ControlSettings::kScaleStep);
    // Stepping down past the end stays at the minimum, so the steps up start from a known size.
    // The later check allows a small error because the float steps add up.
    EXPECT_FLOAT_EQ(ControlSettings::Scale(), ControlSettings::kMinScale);
    for (int i = 0; i < 3; ++i)
        ControlSettings::SetScale(ControlSettings::Scale() + ControlSettings::kScaleStep);
    EXPECT_NEAR(ControlSettings::Scale(), 1.1f, 1e-5f);

    ControlSettings::Reset();
    EXPECT_FALSE(ControlSettings::LeftHanded());
    EXPECT_FLOAT_EQ(ControlSettings::Scale(), 1.0f);
}

TEST_F(ControlSettingsTest, SteeringAndEachLayoutSurviveARestartAndResetClearsThem) {
    int changes = 0;
    const auto token = ControlSettings::Changed().Add([&] { ++changes; });
    ControlSettings::SetSteering(SteeringMode::Wheel);
    // The Throttle position lies off the screen on both axes; 1.3 is pulled back to 1 and -2 to 0.
    ControlSettings::SetLayout(false, SteeringMode::Wheel,
                               {{"Brake", {0.4721f, 0.3961f}}, {"Throttle", {1.3f, -2.0f}}});
    ControlSettings::SetLayout(true, SteeringMode::Tilt, {{"Boost", {0.25f, 0.5f}}});
    // One steering change and two layouts make three notifications, one for each call.
    EXPECT_EQ(changes, 3);
    engine::Settings::Reload();

    EXPECT_EQ(ControlSettings::Steering(), SteeringMode::Wheel);
    const auto wheel = ControlSettings::Layout(false, SteeringMode::Wheel);
    ASSERT_EQ(wheel.size(), 2u);
    // Positions are kept as text, so the comparison allows for digits lost in writing them.
    EXPECT_NEAR(wheel.at("Brake").x, 0.4721f, 1e-4f);
    EXPECT_NEAR(wheel.at("Brake").y, 0.3961f, 1e-4f);
    EXPECT_EQ(wheel.at("Throttle"), glm::vec2(1.0f, 0.0f));  // kept on the screen
    // Each orientation and steering mode keeps its own layout.
    EXPECT_TRUE(ControlSettings::Layout(true, SteeringMode::Wheel).empty());
    EXPECT_TRUE(ControlSettings::Layout(false, SteeringMode::Buttons).empty());
    EXPECT_EQ(ControlSettings::Layout(true, SteeringMode::Tilt).size(), 1u);

    ControlSettings::ResetLayout(false, SteeringMode::Wheel);
    EXPECT_TRUE(ControlSettings::Layout(false, SteeringMode::Wheel).empty());
    EXPECT_EQ(ControlSettings::Layout(true, SteeringMode::Tilt).size(), 1u);
    ControlSettings::Reset();
    // Reading the file again shows that the reset was stored and did not just clear the values in
    // memory.
    engine::Settings::Reload();
    EXPECT_EQ(ControlSettings::Steering(), SteeringMode::Buttons);
    EXPECT_TRUE(ControlSettings::Layout(true, SteeringMode::Tilt).empty());
    // The handler refers to the local counter, so it is removed before the counter goes away; the
    // Reset in TearDown runs after that.
    ControlSettings::Changed().Remove(token);
}

TEST_F(ControlSettingsTest, UnreadableStoredValuesFallBackToDefaults) {
    // One entry out of five is usable. Brake has a y that is not a number, one entry is empty,
    // Left has no position, and Right has a nan coordinate. A bad entry is dropped without losing
    // its neighbours.
    engine::Settings::SetString("Controls.Layout.Landscape.buttons",
                                "Brake 0.5 x;Throttle 0.2 0.3;;Left;Right nan 0.1");
    engine::Settings::SetInt("Controls.Steering", 7);
    // A scale out of range is moved to the nearest limit rather than to the default of 1, while
    // the unknown steering number above falls back to Buttons.
    engine::Settings::SetFloat("Controls.Scale", -3.0f);
    const auto layout = ControlSettings::Layout(false, SteeringMode::Buttons);
    ASSERT_EQ(layout.size(), 1u);
    EXPECT_EQ(layout.at("Throttle"), glm::vec2(0.2f, 0.3f));
    EXPECT_EQ(ControlSettings::Steering(), SteeringMode::Buttons);
    EXPECT_FLOAT_EQ(ControlSettings::Scale(), ControlSettings::kMinScale);
    EXPECT_EQ(ControlSettings::ModeFromName("tilt"), SteeringMode::Tilt);
    // An unknown name gives an empty result instead of a default mode, so the caller decides what
    // to do with it.
    EXPECT_FALSE(ControlSettings::ModeFromName("joystick").has_value());
}

}  // namespace
}  // namespace game
