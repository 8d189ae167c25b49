// The playing screen's driving controls on the real templates: the default layouts stay on the
// screen and clear of its fixed parts at every size, steering mode and orientation (the speed box
// rising when needed); a control dragged in the layout editor is where it was put after a restart,
// mirrored for the left hand, and never lands on another control; the steering modes switch at once; two
// thumbs work two controls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Settings.h"
#include "engine/ui/RectTransform.h"
#include "framework/GameManager.h"
#include "framework/input/TiltInput.h"
#include "framework/localization/LocalKit.h"
#include "game/gameplay/UiPlayingInput.h"
#include "game/settings/ControlSettings.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/game/gameplay/PlayingScreenFixture.h"

namespace game {
namespace {

// Drives the real screens through simulated fingers. Positions and rects are in canvas units
// throughout, and only Pixels() converts them, just before they reach the input or a tap.
class DrivingControls : public PlayingScreenFixture {
  protected:
    void SetUp() override {
        PlayingScreenFixture::SetUp();
        UiPlayingInput::ResetAll();
    }
    void TearDown() override {
        // A console roll stands in for the device's tilt until it is cleared, so one left set
        // could steer a later test.
        Dorvek::TiltInput::SetConsoleRoll(std::nullopt);
        UiPlayingInput::ResetAll();
        PlayingScreenFixture::TearDown();
    }
    engine::Node* OpenPlaying() {
        Dorvek::GameManager::OpenState("State_Playing", true);
        Frames(3);
        return Screen("State_Playing");
    }
    // Looks at the open popup first, then at the state beneath it. Any other name gives null,
    // which the tests catch with ASSERT_NE before they use the screen.
    static engine::Node* Screen(const std::string& name) {
        for (auto* s : {Dorvek::GameManager::CurrentPopup(), Dorvek::GameManager::CurrentState()})
            if (s && s->GetNode().Name() == name) return &s->GetNode();
        return nullptr;
    }
    // A missing screen, node or RectTransform gives a default Rect instead of a failure. Such a
    // rect overlaps no control on the screen, so a path must match the template's names for an
    // overlap check to mean anything.
    static engine::Rect RectOf(engine::Node* screen, const std::string& path) {
        engine::Node* n = screen ? screen->Find(path) : nullptr;
        auto* rt = n ? n->GetComponent<engine::RectTransform>() : nullptr;
        return rt ? rt->WorldRect() : engine::Rect{};
    }
    // Asks for activity in the hierarchy, so a control under a hidden parent counts as hidden too.
    static bool Shown(engine::Node* screen, const std::string& path) {
        engine::Node* n = screen ? screen->Find(path) : nullptr;
        return n && n->ActiveInHierarchy();
    }
    // With a scale factor of 1.5, for example, canvas point (600, 330) becomes pixel (900, 495).
    glm::vec2 Pixels(glm::vec2 canvasPoint) const { return canvasPoint * canvas_->ScaleFactor(); }
    // Each call spends one frame on one finger's phase, so a press, a move and a lift are never
    // folded into the same frame. Fingers that are not mentioned get no new event.
    void Touch(int finger, glm::vec2 canvasPoint, engine::TouchPhase phase) {
        const glm::vec2 p = Pixels(canvasPoint);
        Frame([=] {
            engine::Touch t;
            t.fingerId = finger;
            t.position = p;
            t.phase = phase;
            engine::Input::SetTouch(t);
        });
    }
    // A finger pressed at `from`, moved to `to` in `steps` and lifted there.
    void Drag(glm::vec2 from, glm::vec2 to, int steps = 12) {
        Touch(1, from, engine::TouchPhase::Began);
        // The cast keeps i / steps from being an integer division, which would hold the finger at
        // `from` until the last step. That last move lands exactly on `to`, so the lift adds no
        // movement.
        for (int i = 1; i <= steps; ++i)
            Touch(1, from + (to - from) * (float(i) / steps), engine::TouchPhase::Moved);
        Touch(1, to, engine::TouchPhase::Ended);
        Frames(2);
    }
    // The comparisons are strict, so controls that merely touch do not overlap: one ending at x =
    // 100 and one starting at 100 are apart.
    static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }
};

TEST_F(DrivingControls, DefaultLayoutsStayClearOfTheScreenAtEverySizeModeAndOrientation) {
    // The controls of the different steering modes together. Those the current mode hides are
    // skipped in the loop below.
    const char* controls[] = {"Left", "Right", "Wheel", "Brake", "Throttle", "Handbrake", "Boost"};
    const char* fixed[] = {"PauseButton", "ResetButton", "CameraButton",
                           "Minimap",     "Ranking",     "MissionTitle"};
    const glm::vec2 screens[] = {{1280, 720}, {720, 1280}, {960, 720}, {1560, 720}, {720, 1560}};
    for (glm::vec2 screenSize : screens) {
        SetScreen(screenSize);
        engine::Node* screen = OpenPlaying();
        ASSERT_NE(screen, nullptr);
        // Read again for each screen size, because the bounds check compares canvas units and not
        // the pixels in screenSize.
        const glm::vec2 canvas = canvas_->Size();
        for (SteeringMode mode : ControlSettings::kModes)
            for (bool mirror : {false, true})
                for (float scale : {0.8f, 1.0f, 1.3f, 1.6f}) {
                    ControlSettings::SetSteering(mode);
                    ControlSettings::SetLeftHanded(mirror);
                    ControlSettings::SetScale(scale);
                    // The playing screen stays open through all the combinations, so these frames
                    // let it take up the changed settings before it is measured.
                    Frames(2);
                    // Hundreds of checks share these few lines, so the failure text has to name
                    // the combination.
                    const std::string where = std::to_string(int(screenSize.x)) + "x" +
                                              std::to_string(int(screenSize.y)) + " " +
                                              ControlSettings::NameOf(mode) + (mirror ? " mirrored" : "") +
                                              " at " + std::to_string(scale);
                    std::vector<engine::Rect> placed;
                    for (const char* c : controls) {
                        if (!Shown(screen, std::string("Controls/") + c)) continue;
                        const engine::Rect r = RectOf(screen, std::string("Controls/") + c);
                        // The 0.01 allows for float rounding on a control that sits exactly at the
                        // screen's edge.
                        EXPECT_TRUE(r.x >= -0.01f && r.y >= -0.01f && r.x + r.width <= canvas.x + 0.01f &&
                                    r.y + r.height <= canvas.y + 0.01f)
                            << c << " off the screen, " << where;
                        for (const char* f : fixed)
                            EXPECT_FALSE(Overlap(r, RectOf(screen, f)))
                                << c << " over " << f << ", " << where;
                        // Each control is compared only with those placed before it, which covers
                        // every pair once.
                        for (const engine::Rect& other : placed)
                            EXPECT_FALSE(Overlap(r, other)) << c << " over another control, " << where;
                        placed.push_back(r);
                    }
                    // Hidden controls are skipped, so without a minimum count a screen that showed
                    // none would pass.
                    EXPECT_GE(placed.size(), 3u) << where;
                    // Must hold in the mirrored layout too, where flipping each arrow's position
                    // on its own would swap the two.
                    if (Shown(screen, "Controls/Left") && Shown(screen, "Controls/Right"))
                        EXPECT_LT(RectOf(screen, "Controls/Left").x, RectOf(screen, "Controls/Right").x)
                            << "the left arrow stays left of the right one, " << where;
                    // Checked once all the controls are known, since the box has to clear every
                    // one of them. Having risen to do so, it must still end below the top of the
                    // canvas.
                    const engine::Rect speed = RectOf(screen, "Speed");
                    for (const engine::Rect& r : placed)
                        EXPECT_FALSE(Overlap(speed, r)) << "speed box, " << where;
                    EXPECT_LE(speed.y + speed.height, canvas.y) << where;
                }
    }
    // Where the screen has room the player's size is the size: 1.6 on a wide landscape screen.
    SetScreen({1280, 720});
    engine::Node* screen = OpenPlaying();
    ControlSettings::SetSteering(SteeringMode::Buttons);
    ControlSettings::SetLeftHanded(false);
    ControlSettings::SetScale(1.6f);
    Frames(2);
    // The throttle is 170 canvas units wide at size 1, so size 1.6 gives 272 when nothing has to
    // shrink.
    EXPECT_NEAR(RectOf(screen, "Controls/Throttle").width, 170 * 1.6f, 0.5f);
}

TEST_F(DrivingControls, ADraggedControlIsWhereItWasPutAfterARestartAndMirrorsForTheLeftHand) {
    ControlSettings::SetSteering(SteeringMode::Wheel);
    Dorvek::GameManager::OpenPopup("Popup_ControlsLayout");
    Frames(3);
    engine::Node* editor = Screen("Popup_ControlsLayout");
    ASSERT_NE(editor, nullptr);
    const glm::vec2 from = RectOf(editor, "Controls/Brake").Center();
    const glm::vec2 to{600, 330};
    Drag(from, to);
    EXPECT_NEAR(RectOf(editor, "Controls/Brake").Center().x, to.x, 1.0f);
    // Layouts are stored per steering mode, so the entry is looked up under the mode that was set
    // before the editor opened.
    ASSERT_EQ(ControlSettings::Layout(false, SteeringMode::Wheel).count("Brake"), 1u);
    Dorvek::GameManager::ClosePopup(true);

    engine::Settings::Reload();  // a restart reads the settings file again
    engine::Node* screen = OpenPlaying();
    EXPECT_NEAR(RectOf(screen, "Controls/Brake").Center().x, to.x, 1.0f);
    EXPECT_NEAR(RectOf(screen, "Controls/Brake").Center().y, to.y, 1.0f);
    // The throttle has not been moved, so its default place is measured here instead of written as
    // a number, to be compared with its mirror image below.
    const float throttleX = RectOf(screen, "Controls/Throttle").Center().x;

    // The mirror flips the moved control with the rest, and the minimap and pause button too.
    ControlSettings::SetLeftHanded(true);
    Frames(2);
    const float w = canvas_->Size().x;
    // A mirrored centre is the canvas width minus x: on a canvas 1280 wide, 600 becomes 680.
    EXPECT_NEAR(RectOf(screen, "Controls/Brake").Center().x, w - to.x, 1.0f);
    EXPECT_NEAR(RectOf(screen, "Controls/Throttle").Center().x, w - throttleX, 1.0f);
    EXPECT_LT(RectOf(screen, "Minimap").Center().x, w / 2);
    EXPECT_GT(RectOf(screen, "PauseButton").Center().x, w / 2);

    // Moved under the mirror, a control is kept in the right-handed layout: the same place seen
    // without the mirror is the mirror image.
    Dorvek::GameManager::OpenPopup("Popup_ControlsLayout");
    Frames(3);
    editor = Screen("Popup_ControlsLayout");
    Drag(RectOf(editor, "Controls/Throttle").Center(), {300, 400});
    // Positions are stored as fractions of the canvas. Dropped at x = 300 on a canvas 1280 wide,
    // the throttle is stored as 980 / 1280, about 0.766, and not as 300 / 1280.
    EXPECT_NEAR(ControlSettings::Layout(false, SteeringMode::Wheel).at("Throttle").x, (w - 300) / w, 0.002f);
    // Reset puts every control of this layout back; the other layouts keep theirs.
    ControlSettings::SetLayout(false, SteeringMode::Tilt, {{"Brake", {0.5f, 0.5f}}});
    Dorvek::GameManager::ClosePopup(true);
    Dorvek::GameManager::OpenPopup("Popup_ControlsLayout");
    Frames(3);
    // Fetched again after each reopening, because the earlier pointer belongs to the popup that
    // was closed.
    editor = Screen("Popup_ControlsLayout");
    // Brings the rects up to date first, so that the tap is aimed at the button's current place.
    engine::UiSystem::Layout();
    engine::UiSystem::Tap(Pixels(RectOf(editor, "Toolbar/Reset").Center()));
    Frames(2);
    // A reset leaves no entries at all. Default places are the absence of an entry, not stored
    // positions.
    EXPECT_TRUE(ControlSettings::Layout(false, SteeringMode::Wheel).empty());
    EXPECT_EQ(ControlSettings::Layout(false, SteeringMode::Tilt).size(), 1u);

    // Let go over another control or over the minimap, a control settles beside it instead.
    const engine::Rect throttle = RectOf(editor, "Controls/Throttle");
    // The drop point is just off the throttle's centre, so the brake cannot stay where it is let
    // go.
    Drag(RectOf(editor, "Controls/Brake").Center(), throttle.Center() + glm::vec2(-30, 10));
    const engine::Rect brake = RectOf(editor, "Controls/Brake");
    EXPECT_FALSE(Overlap(brake, throttle));
    // Being clear is not enough: the brake must also end up near the place where it was dropped.
    EXPECT_LT(glm::distance(brake.Center(), throttle.Center()), 300.0f);
    Drag(RectOf(editor, "Controls/Handbrake").Center(), RectOf(editor, "Minimap").Center());
    EXPECT_FALSE(Overlap(RectOf(editor, "Controls/Handbrake"), RectOf(editor, "Minimap")));
    engine::Node* playing = OpenPlaying();
    // The place the editor settled on must be the one that is stored, so the playing screen has to
    // agree with it.
    EXPECT_NEAR(RectOf(playing, "Controls/Brake").Center().x, brake.Center().x, 1.0f);
}

TEST_F(DrivingControls, TheEditorsSizeButtonsResizeTheControlsAtOnce) {
    Dorvek::GameManager::OpenPopup("Popup_ControlsLayout");
    Frames(3);
    engine::Node* editor = Screen("Popup_ControlsLayout");
    ASSERT_NE(editor, nullptr);
    const float before = RectOf(editor, "Controls/Throttle").width;
    // From 1.0 the size goes 1.1, 1.2, 1.1, 1.2. The step back in the middle shows that both
    // buttons move it by the same amount.
    for (const char* button : {"Toolbar/Larger", "Toolbar/Larger", "Toolbar/Smaller", "Toolbar/Larger"}) {
        engine::UiSystem::Layout();
        engine::UiSystem::Tap(Pixels(RectOf(editor, button).Center()));
        Frames(2);
    }
    EXPECT_NEAR(ControlSettings::Scale(), 1.2f, 1e-4f);
    EXPECT_NEAR(RectOf(editor, "Controls/Throttle").width, before * 1.2f, 0.5f);
}

TEST_F(DrivingControls, SteeringModesSwitchAtOnceOnAnOpenPlayingScreen) {
    engine::Node* screen = OpenPlaying();
    EXPECT_TRUE(Shown(screen, "Controls/Left") && Shown(screen, "Controls/Right"));
    EXPECT_FALSE(Shown(screen, "Controls/Wheel") || Shown(screen, "Controls/Tilt"));

    // A thumb holding left when the mode changes does not leave the car steering.
    Touch(1, RectOf(screen, "Controls/Left").Center(), engine::TouchPhase::Began);
    // The axis is read only after the press has been held for a while. Left runs to -1 and Right
    // to +1, so the sign gives the direction.
    Frames(20);
    EXPECT_FLOAT_EQ(UiPlayingInput::Left, -1.0f);
    ControlSettings::SetSteering(SteeringMode::Wheel);
    Frames(2);
    // The finger is still down at this point. The mode change itself has to clear the axis, since
    // the lift comes only on the next line.
    EXPECT_EQ(UiPlayingInput::Left, 0.0f);
    Touch(1, RectOf(screen, "Controls/Left").Center(), engine::TouchPhase::Ended);
    Frames(2);
    EXPECT_FALSE(Shown(screen, "Controls/Left") || Shown(screen, "Controls/Right"));
    ASSERT_TRUE(Shown(screen, "Controls/Wheel"));
    // A thumb turning the wheel a quarter clockwise, from its top to its right: full right lock.
    const engine::Rect wheel = RectOf(screen, "Controls/Wheel");
    const glm::vec2 c = wheel.Center();
    // The rim is at half the width, so 0.4 keeps the thumb on the wheel all the way round.
    const float r = wheel.width * 0.4f;
    Touch(1, c + glm::vec2(0, r), engine::TouchPhase::Began);
    for (int i = 1; i <= 9; ++i) {
        const float a = glm::radians(10.0f * i);
        // Sine for x and cosine for y measure the angle clockwise from the top: 0 degrees is (0,
        // r) and 90 degrees is (r, 0). Nine moves of 10 degrees make the quarter turn.
        Touch(1, c + glm::vec2(std::sin(a), std::cos(a)) * r, engine::TouchPhase::Moved);
    }
    EXPECT_FLOAT_EQ(UiPlayingInput::Steer, 1.0f);
    Touch(1, c + glm::vec2(r, 0), engine::TouchPhase::Ended);
    Frames(2);
    EXPECT_FLOAT_EQ(UiPlayingInput::Steer, 0.0f);

    ControlSettings::SetSteering(SteeringMode::Tilt);
    Frames(2);
    EXPECT_FALSE(Shown(screen, "Controls/Wheel"));
    EXPECT_TRUE(Shown(screen, "Controls/Tilt"));
    // The left thumb has a real brake now.
    EXPECT_LT(RectOf(screen, "Controls/Brake").Center().x, canvas_->Size().x / 2);
    // A roll of 16 settles at half steer, while -40 lies beyond the full range and is held at -1.
    // The frames after each change give the axis time to get there.
    Dorvek::TiltInput::SetConsoleRoll(16.0f);
    Frames(30);
    EXPECT_NEAR(UiPlayingInput::Steer, 0.5f, 0.01f);
    Dorvek::TiltInput::SetConsoleRoll(-40.0f);
    Frames(30);
    EXPECT_FLOAT_EQ(UiPlayingInput::Steer, -1.0f);

    // The console roll is still -40, so a steer of zero shows that the mode has stopped listening
    // to the tilt, not that the tilt has gone.
    ControlSettings::SetSteering(SteeringMode::Buttons);
    Frames(2);
    EXPECT_EQ(UiPlayingInput::Steer, 0.0f);  // the tilt no longer steers
    EXPECT_TRUE(Shown(screen, "Controls/Left"));
}

TEST_F(DrivingControls, TwoThumbsWorkTwoControlsAndASlidingThumbMovesItsPress) {
    engine::Node* screen = OpenPlaying();
    const glm::vec2 left = RectOf(screen, "Controls/Left").Center();
    const glm::vec2 right = RectOf(screen, "Controls/Right").Center();
    const glm::vec2 throttle = RectOf(screen, "Controls/Throttle").Center();
    Touch(1, left, engine::TouchPhase::Began);
    // Finger 2 gets no further event until its lift at the end, so the throttle has to stay
    // pressed on its own while finger 1 moves.
    Touch(2, throttle, engine::TouchPhase::Began);
    Frames(20);
    EXPECT_FLOAT_EQ(UiPlayingInput::Left, -1.0f);
    EXPECT_FLOAT_EQ(UiPlayingInput::Throttle, 1.0f);
    // The thumb slides across in six equal moves without lifting. The press must leave the left
    // arrow and start on the right one, although no touch ever began there.
    for (int i = 1; i <= 6; ++i) Touch(1, left + (right - left) * (i / 6.0f), engine::TouchPhase::Moved);
    Frames(20);
    EXPECT_FLOAT_EQ(UiPlayingInput::Left, 0.0f);
    EXPECT_FLOAT_EQ(UiPlayingInput::Right, 1.0f);
    EXPECT_FLOAT_EQ(UiPlayingInput::Throttle, 1.0f);  // the other thumb never lifted
    // Finger 1 lifts over a different control from the one it first pressed, and it is the right
    // arrow that has to let go.
    Touch(1, right, engine::TouchPhase::Ended);
    Touch(2, throttle, engine::TouchPhase::Ended);
    Frames(30);
    EXPECT_EQ(UiPlayingInput::Right, 0.0f);
    EXPECT_EQ(UiPlayingInput::Throttle, 0.0f);
}

}  // namespace
}  // namespace game
