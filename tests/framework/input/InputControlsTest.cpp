// The on-screen controls and their registry: aging of entries, the joystick's shapes and ranges, the
// steering wheel's angles, and two thumbs on two controls at once through real touch events.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "framework/input/InputManager.h"
#include "framework/input/InputScreenButton.h"
#include "framework/input/InputScreenJoystick.h"
#include "framework/input/InputScreenSteering.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using Dorvek::InputManager;
using Dorvek::InputScreenButton;
using Dorvek::InputScreenJoystick;
using Dorvek::InputScreenSteering;

// Length of one simulated frame in seconds, from which the expected press times are worked out.
constexpr float kFrame = 1.0f / 60.0f;

// Fixture that builds controls on the UI canvas. The registry is static and outlives each canvas,
// so it is reset on both sides of a test; otherwise a press left over from one test would be read
// by the next.
class InputControls : public dorvek::test::UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        InputManager::ResetForTests();
    }
    void TearDown() override {
        InputManager::ResetForTests();
        UiFixture::TearDown();
    }
    // Makes the image that a control is attached to. It is this image that catches the pointer, so
    // its centre and size decide where presses and touches have to land.
    engine::Image* Area(const std::string& name, glm::vec2 centre, glm::vec2 size) {
        engine::Node* n = Make(name, nullptr, {0, 0}, {0, 0}, {0.5f, 0.5f}, centre, size);
        return n->AddComponent<engine::Image>();
    }
    // A joystick area at `centre` with a base and a stick at its middle (siblings under the area).
    InputScreenJoystick* Joystick(glm::vec2 centre, InputScreenJoystick::Shape shape, bool moveBase) {
        engine::Image* area = Area("Joystick", centre, {300, 300});
        auto* base =
            Make("Base", &area->GetNode(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 120})
                ->AddComponent<engine::Image>();
        auto* stick =
            Make("Stick", &area->GetNode(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 60})
                ->AddComponent<engine::Image>();
        // The two graphics lie over the area and would catch the touch themselves. With their
        // raycasts off it reaches the area, whose node carries the joystick.
        base->SetRaycastTarget(false);
        stick->SetRaycastTarget(false);
        auto* j = area->GetNode().AddComponent<InputScreenJoystick>();
        j->shape = shape;
        j->MoveBase = moveBase;
        j->SetImages(base, stick);
        return j;
    }
    // Only records the touch in the input state. It is meant to be called from the callback given
    // to Frame, so that the same frame delivers it to the controls.
    static void Touch(int finger, glm::vec2 p, engine::TouchPhase phase) {
        engine::Touch t;
        t.fingerId = finger;
        t.position = p;
        t.phase = phase;
        engine::Input::SetTouch(t);
    }
};

TEST_F(InputControls, ButtonAgesOncePerFrameAndReadsUpForOneFrame) {
    engine::Image* area = Area("Horn", {200, 200}, {100, 100});
    auto* button = area->GetNode().AddComponent<InputScreenButton>();
    // The type picks the registry entry the button publishes into, and it is set before OnCreate
    // is called.
    button->type = InputScreenButton::Type::Horn;
    button->OnCreate();
    Frame();
    MouseDown({200, 200});
    const InputManager::Button& horn = InputManager::Horn;
    EXPECT_TRUE(horn.isPointerDown);
    EXPECT_TRUE(horn.isPointerHold);  // aged at the end of the press frame
    // Each mouse call runs a frame of its own. The press and two moves make three frames, so
    // pressTime is 3/60 = 0.05 seconds.
    MouseMove({201, 200});
    MouseMove({202, 200});
    EXPECT_TRUE(horn.isPointerDown);
    EXPECT_NEAR(horn.pressTime, 3 * kFrame, 1e-4f);
    // A second aging in the same frame (a keyboard publishing into the same entry) adds nothing.
    InputManager::Horn.OnLateUpdate();
    EXPECT_NEAR(horn.pressTime, 3 * kFrame, 1e-4f);

    // The up flag is raised and cleared within one frame, so a check after the frame cannot see
    // it. A component that looks during its own update has to record it.
    bool upDuringFrame = false;
    engine::Node* probe = Make("Probe", nullptr, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1});
    struct Probe : engine::Component {
        bool* seen = nullptr;
        void OnUpdate() override {
            if (InputManager::Horn.isPointerUp) *seen = true;
        }
    };
    // The pointer is set before the button is released, because the probe writes through it
    // without a null check as soon as it sees the flag.
    probe->AddComponent<Probe>()->seen = &upDuringFrame;
    Frame();  // the probe starts
    // Runs the whole release frame: the entry goes up, the probe's update sees it, and the aging
    // at the end clears the flag, the hold and the press time.
    MouseUp({202, 200});
    EXPECT_TRUE(upDuringFrame);
    EXPECT_FALSE(horn.isPointerUp);  // cleared at the end of that frame
    EXPECT_FALSE(horn.isPointerDown);
    EXPECT_FALSE(horn.isPointerHold);
    EXPECT_EQ(horn.pressTime, 0.0f);
}

TEST_F(InputControls, NonInteractableButtonShowsDisabledAndOnlyReleases) {
    engine::Image* area = Area("Fire", {200, 200}, {100, 100});
    // The three state images are children stretched over the area, so they need their raycasts off
    // for the clicks to reach the button's own node.
    auto* disabled = Make("Disabled", &area->GetNode(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                         ->AddComponent<engine::Image>();
    auto* normal = Make("Normal", &area->GetNode(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                       ->AddComponent<engine::Image>();
    auto* press = Make("Press", &area->GetNode(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                      ->AddComponent<engine::Image>();
    for (auto* g : {disabled, normal, press}) g->SetRaycastTarget(false);
    auto* button = area->GetNode().AddComponent<InputScreenButton>();
    button->type = InputScreenButton::Type::Fire;
    button->intractable = false;
    button->OnCreate();
    button->SetImages(disabled, normal, press);
    Frame();
    // While the button cannot be used, the disabled image stands in for the normal one, and a
    // press neither reaches the registry nor shows the press image.
    EXPECT_TRUE(disabled->Enabled());
    EXPECT_FALSE(normal->Enabled());
    MouseDown({200, 200});
    EXPECT_FALSE(InputManager::Fire.isPointerDown);
    EXPECT_FALSE(press->Enabled());
    // The entry is pressed directly, as another source would do it. The button ignores presses in
    // this state but still passes the release on, so an entry cannot stay stuck down after the
    // button is disabled in mid-press.
    InputManager::Fire.OnPointerDown();  // pressed by someone else
    MouseUp({200, 200});
    EXPECT_FALSE(InputManager::Fire.isPointerDown);

    button->intractable = true;
    // The change of state shows in the images once a frame has run.
    Frame();
    EXPECT_FALSE(disabled->Enabled());
    EXPECT_TRUE(normal->Enabled());
    MouseDown({200, 200});
    EXPECT_TRUE(InputManager::Fire.isPointerDown);
    EXPECT_TRUE(press->Enabled());
}

// The stick reaches 50 units from its base. A circle limits the length of the offset: {60, 80} is
// 100 long, so it is halved to {30, 40} and reads {0.6, 0.8}. A square limits each axis by itself:
// {-70, 90} becomes {-50, 50} and reads {-1, 1}, a corner the circle cannot reach.
TEST_F(InputControls, JoystickShapesAndRanges) {
    struct Case {
        const char* name;
        InputScreenJoystick::Shape shape;
        bool moveBase;
        glm::vec2 finger;  // from the centre
        glm::vec2 stick;   // expected, from the initial centre
        // Expected offset of the base. When the base follows, it takes up what the stick cannot: a
        // finger at 100 leaves the stick under it and moves the base by 100 - 50 = 50, so the
        // value is still 1.
        glm::vec2 base;
        glm::vec2 values;
    } cases[] = {
        {"circle, base fixed", InputScreenJoystick::Shape::Circle, false, {100, 0}, {50, 0}, {0, 0}, {1, 0}},
        {"circle, base follows",
         InputScreenJoystick::Shape::Circle,
         true,
         {100, 0},
         {100, 0},
         {50, 0},
         {1, 0}},
        {"circle, inside",
         InputScreenJoystick::Shape::Circle,
         false,
         {30, -40},
         {30, -40},
         {0, 0},
         {0.6f, -0.8f}},
        {"circle, diagonal clamp",
         InputScreenJoystick::Shape::Circle,
         false,
         {60, 80},
         {30, 40},
         {0, 0},
         {0.6f, 0.8f}},
        {"square, base fixed",
         InputScreenJoystick::Shape::Square,
         false,
         {60, 20},
         {50, 20},
         {0, 0},
         {1, 0.4f}},
        {"square, corner", InputScreenJoystick::Shape::Square, false, {-70, 90}, {-50, 50}, {0, 0}, {-1, 1}},
    };
    for (const Case& c : cases) {
        // All cases publish into the same static entry, so values from the case before must not
        // carry over.
        InputManager::ResetForTests();
        InputScreenJoystick* j = Joystick({300, 300}, c.shape, c.moveBase);
        Frame();
        // Press and DragTo are called directly with offsets from the centre, which tests the
        // geometry without raycasts or screen positions.
        j->Press({0, 0});
        j->DragTo(c.finger);
        EXPECT_NEAR(j->StickPosition().x, c.stick.x, 1e-3f) << c.name;
        EXPECT_NEAR(j->StickPosition().y, c.stick.y, 1e-3f) << c.name;
        EXPECT_NEAR(j->BasePosition().x, c.base.x, 1e-3f) << c.name;
        EXPECT_NEAR(j->BasePosition().y, c.base.y, 1e-3f) << c.name;
        EXPECT_NEAR(j->joystick().horizontalValue, c.values.x, 1e-4f) << c.name;
        EXPECT_NEAR(j->joystick().verticalValue, c.values.y, 1e-4f) << c.name;
        // Letting go puts both graphics back at once, and a base that has followed the finger
        // returns too.
        j->Release();
        EXPECT_EQ(j->StickPosition(), glm::vec2(0.0f)) << c.name;
        EXPECT_EQ(j->BasePosition(), glm::vec2(0.0f)) << c.name;
        // The joystick is destroyed and a frame run before the next case builds another in the
        // same place.
        engine::Destroy(&j->GetNode());
        Frame();
    }
}

TEST_F(InputControls, JoystickAxisLockAndPersistence) {
    InputScreenJoystick* j = Joystick({300, 300}, InputScreenJoystick::Shape::Circle, false);
    // The locked axis reads exactly 0 whatever the finger does. The drag of {20, 40} is about 44.7
    // long, inside the reach of 50, so the horizontal value is simply 20/50 = 0.4.
    j->JoystickMoveAxis = InputScreenJoystick::Horizontal;
    Frame();
    j->Press({0, 0});
    j->DragTo({20, 40});
    EXPECT_NEAR(j->joystick().horizontalValue, 0.4f, 1e-4f);
    EXPECT_EQ(j->joystick().verticalValue, 0.0f);
    j->Release();
    // Released this frame: the values stay until its end, then a non-persistent stick reads 0.
    EXPECT_NEAR(j->joystick().horizontalValue, 0.4f, 1e-4f);
    Frame();
    Frame();
    EXPECT_EQ(j->joystick().horizontalValue, 0.0f);

    // A persistent stick keeps its last value after the release: -25/50 = -0.5 is still there two
    // frames later, where the other kind has gone back to 0.
    j->persistent = true;
    j->Press({0, 0});
    j->DragTo({-25, 0});
    j->Release();
    Frame();
    Frame();
    EXPECT_NEAR(j->joystick().horizontalValue, -0.5f, 1e-4f);
}

TEST_F(InputControls, SteeringFullCircleAndReturn) {
    engine::Image* wheel = Area("Wheel", {640, 360}, {300, 300});
    auto* steering = wheel->GetNode().AddComponent<InputScreenSteering>();
    steering->SetSteeringTransform(&wheel->GetNode());
    Frame();
    // The angle counts from where the finger lands, so pressing at the top of the wheel turns
    // nothing yet.
    steering->Press({0, 100});
    // Clockwise as seen on screen (y up): from the top towards the right.
    for (int step = 1; step <= 36; ++step) {
        // Sine and cosine are swapped from the usual order because the angle runs clockwise from
        // the top: step 9, at 90 degrees, is {100, 0} on the right. The turn is made in small
        // steps because the total adds up the signed angle between neighbouring positions; one
        // jump back to the start would count as no turn.
        const float a = glm::radians(10.0f * step);
        steering->DragTo({100 * std::sin(a), 100 * std::cos(a)});
    }
    // The total does not wrap at a full turn: 36 steps of 10 degrees give 360, while the relative
    // angle holds only the last step.
    EXPECT_NEAR(InputManager::Steering.totalAngle, 360.0f, 1e-2f);
    EXPECT_NEAR(InputManager::Steering.relativeAngle, 10.0f, 1e-3f);
    // The angle the graphic heads for is limited to 70 degrees although the total is 360. It is
    // negative because a positive rotation about z runs counterclockwise.
    EXPECT_EQ(steering->CurrentAngle(), -70.0f);
    // A zero vector has no direction, so the angle is defined as 0 and the caller gets no NaN.
    EXPECT_EQ(InputScreenSteering::SignedClockwiseAngle({0, 0}, {1, 0}), 0.0f);
    // The graphic follows at 10 degrees a second.
    for (int i = 0; i < 60; ++i) Frame();
    // Sixty frames are one second, so the graphic has turned 10 of the 70 degrees. The tolerance
    // of 0.2 is a little more than one frame's 10/60 = 0.17 degrees.
    EXPECT_NEAR(steering->SteeringAngle(), -10.0f, 0.2f);
    EXPECT_NEAR(wheel->GetNode().GetTransform().LocalEulerDegrees().z, steering->SteeringAngle(), 1e-3f);
    steering->Release();
    // On release the target and the published total drop to 0 at once, while the graphic still has
    // its 10 degrees to turn back.
    EXPECT_EQ(steering->CurrentAngle(), 0.0f);
    EXPECT_EQ(InputManager::Steering.totalAngle, 0.0f);
    // Ninety frames allow 15 degrees, more than the 10 needed. The exact 0 shows that the return
    // stops at the middle and does not overshoot.
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_EQ(steering->SteeringAngle(), 0.0f);
}

TEST_F(InputControls, TwoThumbsDriveTwoControlsAtOnce) {
    InputScreenJoystick* stick = Joystick({200, 200}, InputScreenJoystick::Shape::Circle, false);
    engine::Image* gas = Area("Gas", {1100, 200}, {160, 160});
    auto* button = gas->GetNode().AddComponent<InputScreenButton>();
    button->type = InputScreenButton::Type::Accelerate;
    button->OnCreate();
    Frame();
    // Both fingers land in the same frame, so each control has to keep to its own finger id and
    // not to a single pointer.
    Frame([] {
        Touch(1, {200, 200}, engine::TouchPhase::Began);
        Touch(2, {1100, 200}, engine::TouchPhase::Began);
    });
    // Small moves count too: the stick follows its finger, not only past the drag threshold.
    Frame([] { Touch(1, {205, 200}, engine::TouchPhase::Moved); });
    EXPECT_NEAR(stick->joystick().horizontalValue, 0.1f, 1e-4f);
    // The finger is now {-20, -40} from the stick's centre, inside the reach of 50, so the values
    // are -20/50 = -0.4 and -40/50 = -0.8.
    Frame([] { Touch(1, {180, 160}, engine::TouchPhase::Moved); });
    EXPECT_NEAR(stick->joystick().horizontalValue, -0.4f, 1e-4f);
    EXPECT_NEAR(stick->joystick().verticalValue, -0.8f, 1e-4f);
    EXPECT_TRUE(InputManager::Accelerate.isPointerDown);
    EXPECT_TRUE(InputManager::JoystickLeft.isPointerDown);
    // Lifting the throttle thumb leaves the stick held.
    Frame([] { Touch(2, {1100, 200}, engine::TouchPhase::Ended); });
    EXPECT_FALSE(InputManager::Accelerate.isPointerDown);
    EXPECT_TRUE(InputManager::JoystickLeft.isPointerDown);
    Frame([] { Touch(1, {180, 160}, engine::TouchPhase::Ended); });
    EXPECT_FALSE(InputManager::JoystickLeft.isPointerDown);
    // The released stick keeps its values to the end of the release frame, so one more frame runs
    // before they are checked.
    Frame();
    EXPECT_EQ(stick->joystick().horizontalValue, 0.0f);
}

}  // namespace
