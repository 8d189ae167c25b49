// The keyboard and pads publish into the same registry entries as the screen controls, through key
// bindings kept in the settings.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/input/KeyNames.h"
#include "engine/scene/Node.h"
#include "framework/input/DesktopControls.h"
#include "framework/input/InputManager.h"
#include "framework/input/KeyBindings.h"

namespace {

using Dorvek::DesktopAction;
using Dorvek::InputManager;
using Dorvek::KeyBindings;
using engine::Key;

// Fixture around one node carrying the desktop controls. Input state, the registry, the settings
// and the key bindings are all process-wide, so each test has to put them back to a known state
// before it starts.
class DesktopControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Input::Reset();
        InputManager::ResetForTests();
        // Stored bindings are deleted before Reload, which reads the settings, so every test
        // starts from the default keys even if an earlier one stored its own.
        for (std::size_t i = 0; i < KeyBindings::kActions; ++i)
            engine::Settings::DeleteKey(std::string(KeyBindings::kSettingPrefix) +
                                        KeyBindings::Name(static_cast<DesktopAction>(i)));
        KeyBindings::Reload();
        node_ = engine::Node::Create("DesktopControls");
        node_->AddComponent<Dorvek::DesktopControls>();
        // One frame runs with nothing pressed, so a test's first key or pad change is made on a
        // component that is already in the scene and running.
        Step();
    }
    void TearDown() override {
        engine::Engine::Reset();
        engine::Input::Reset();
        InputManager::ResetForTests();
        KeyBindings::Reload();
    }
    static void Step() { engine::Engine::Step(1.0f / 60.0f); }
    std::shared_ptr<engine::Node> node_;
};

TEST_F(DesktopControlsTest, KeysDriveTheRegistry) {
    // A null entry means that no button is checked for that key: S only has to pull the stick's
    // vertical value to -1. Two keys may share an entry, as W and Up do.
    struct Case {
        Key key;
        const InputManager::Button* entry;
        float x, y;  // JoystickLeft
    } cases[] = {
        {Key::W, &InputManager::Accelerate, 0, 1},
        {Key::Up, &InputManager::Accelerate, 0, 1},
        {Key::S, nullptr, 0, -1},
        {Key::A, &InputManager::Left, -1, 0},
        {Key::Right, &InputManager::Right, 1, 0},
        {Key::Space, &InputManager::Break, 0, 0},
        {Key::LeftShift, &InputManager::Boost, 0, 0},
        {Key::C, &InputManager::Camera, 0, 0},
        {Key::H, &InputManager::Horn, 0, 0},
    };
    for (const Case& c : cases) {
        engine::Input::SetKey(c.key, true);
        Step();
        if (c.entry) {
            EXPECT_TRUE(c.entry->isPointerDown) << engine::KeyName(c.key);
            EXPECT_TRUE(c.entry->isPointerHold) << engine::KeyName(c.key);
        }
        EXPECT_EQ(InputManager::JoystickLeft.horizontalValue, c.x) << engine::KeyName(c.key);
        EXPECT_EQ(InputManager::JoystickLeft.verticalValue, c.y) << engine::KeyName(c.key);
        // The key goes up and a frame passes before the next case. Without that, Right's 1 on the
        // horizontal axis would still be there when Space expects 0.
        engine::Input::SetKey(c.key, false);
        Step();
        if (c.entry) EXPECT_FALSE(c.entry->isPointerDown) << engine::KeyName(c.key);
        EXPECT_EQ(InputManager::JoystickLeft.verticalValue, 0.0f);
    }
    // A single steering key turns the wheel by the whole kSteeringDegrees at once, with no ramp
    // over several frames.
    engine::Input::SetKey(Key::D, true);
    Step();
    EXPECT_EQ(InputManager::Steering.totalAngle, Dorvek::DesktopControls::kSteeringDegrees);
    EXPECT_TRUE(InputManager::Steering.isPointerDown);
}

// The pad feeds the same entries as the keys: the left stick gives the horizontal value, the right
// trigger gives both the vertical value and Accelerate, and A gives Boost. A stick at -0.5 steers
// by -35 degrees, although it is too little to press Left.
TEST_F(DesktopControlsTest, PadSticksTriggersAndButtons) {
    engine::Input::SetGamepadConnected(true);
    engine::Input::SetGamepadAxis(engine::GamepadAxis::LeftX, -0.5f);
    engine::Input::SetGamepadAxis(engine::GamepadAxis::TriggerRight, 0.8f);
    engine::Input::SetGamepadButton(engine::GamepadButton::A, true);
    Step();
    EXPECT_FLOAT_EQ(InputManager::JoystickLeft.horizontalValue, -0.5f);
    EXPECT_FLOAT_EQ(InputManager::JoystickLeft.verticalValue, 0.8f);
    EXPECT_TRUE(InputManager::Accelerate.isPointerDown);
    EXPECT_TRUE(InputManager::Boost.isPointerDown);
    EXPECT_FALSE(InputManager::Left.isPointerDown);  // not past half way
    EXPECT_FLOAT_EQ(InputManager::Steering.totalAngle, -35.0f);
    // The axis and button values are left set on purpose: losing the pad must by itself release
    // what it held, within one frame.
    engine::Input::SetGamepadConnected(false);
    Step();
    EXPECT_FALSE(InputManager::Accelerate.isPointerDown);
    EXPECT_FALSE(InputManager::JoystickLeft.isPointerDown);
    EXPECT_EQ(InputManager::Steering.totalAngle, 0.0f);
}

// An entry can be held by a finger and a key at once. Letting go of the key may clear the entry
// only if it was the key that pressed it.
TEST_F(DesktopControlsTest, TheKeyboardReleasesOnlyWhatItPressed) {
    InputManager::Horn.OnPointerDown();  // a finger on the screen's horn button
    engine::Input::SetKey(Key::H, true);
    Step();
    engine::Input::SetKey(Key::H, false);
    Step();
    EXPECT_TRUE(InputManager::Horn.isPointerDown) << "the finger still holds it";
    // Once the finger lifts, a held key takes the entry over.
    engine::Input::SetKey(Key::H, true);
    // The finger lifts while the key is already down and before the next frame, so that frame
    // finds a free entry and a held key.
    InputManager::Horn.OnPointerUp();
    Step();
    EXPECT_TRUE(InputManager::Horn.isPointerDown);
    engine::Input::SetKey(Key::H, false);
    Step();
    EXPECT_FALSE(InputManager::Horn.isPointerDown);
}

TEST_F(DesktopControlsTest, BindingsAreSettings) {
    EXPECT_EQ(KeyBindings::Keys(DesktopAction::Accelerate), (std::vector<Key>{Key::Up, Key::W}));
    // Names are separated by spaces. The unknown one is dropped and the usable one kept, so the
    // result is E alone, not E plus the defaults.
    engine::Settings::SetString("InputManager.Keys.Accelerate", "E Nope");
    KeyBindings::Reload();
    EXPECT_EQ(KeyBindings::Keys(DesktopAction::Accelerate), (std::vector<Key>{Key::E}));
    // A stored list replaces the defaults, so W no longer accelerates. It stays down while E is
    // pressed, which shows that an unbound key does not get in the way.
    engine::Input::SetKey(Key::W, true);
    Step();
    EXPECT_FALSE(InputManager::Accelerate.isPointerDown);
    engine::Input::SetKey(Key::E, true);
    Step();
    EXPECT_TRUE(InputManager::Accelerate.isPointerDown);
    // Nothing usable: the defaults.
    engine::Settings::SetString("InputManager.Keys.Accelerate", "Nope");
    KeyBindings::Reload();
    EXPECT_EQ(KeyBindings::Keys(DesktopAction::Accelerate), (std::vector<Key>{Key::Up, Key::W}));
    // Set both stores the keys, joined by a space in the order given, and makes them current
    // without a Reload.
    KeyBindings::Set(DesktopAction::Horn, {Key::N, Key::Q});
    EXPECT_EQ(engine::Settings::GetString("InputManager.Keys.Horn"), "N Q");
    EXPECT_EQ(KeyBindings::Keys(DesktopAction::Horn), (std::vector<Key>{Key::N, Key::Q}));
}

}  // namespace
