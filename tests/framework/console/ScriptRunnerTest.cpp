// The script runner headless on a small screen: parsing, the finger and key commands through the
// real input path, and the failure paths with their line numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/console/ScriptRunner.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using Dorvek::ScriptRunner;

// Adds up the movement of the separate drag events, so a drag spread over several frames can be
// compared with its total distance.
struct DragProbe : engine::Component, engine::IDragHandler {
    glm::vec2 moved{0.0f};
    bool ended = false;
    void OnDrag(engine::PointerEventData& d) override { moved += d.delta; }
    void OnEndDrag(engine::PointerEventData&) override { ended = true; }
};

// Counts the frames in which Space is held, not the presses, so the length of a hold can be
// checked.
struct KeyProbe : engine::Component {
    int framesDown = 0;
    void OnUpdate() override {
        if (engine::Input::GetKey(engine::Key::Space)) ++framesDown;
    }
};

class ScriptRunnerTest : public dorvek::test::UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        ScriptRunner::ResetForTests();
        engine::Device::ClearQuitRequest();
        // The callback writes to this fixture, so TearDown must unsubscribe it before the fixture
        // is destroyed.
        token_ =
            engine::Log::Subscribe([this](engine::LogLevel, const std::string& m) { log_.push_back(m); });
        auto* button =
            Make("Ok", Make("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300}),
                 {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -50}, {200, 80});
        button->AddComponent<engine::Image>();
        button->AddComponent<engine::Button>()->OnClick().Add([this] { ++clicks_; });
        engine::Node* label = Make("Label", button, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        label->AddComponent<engine::Text>()->SetText("Press me");
        // The label is stretched over the whole button. As a raycast target it would lie on top
        // and catch the tap meant for the button.
        label->GetComponent<engine::Text>()->SetRaycastTarget(false);
        engine::Node* pad = Make("Pad", nullptr, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200});
        pad->AddComponent<engine::Image>();
        drag_ = pad->AddComponent<DragProbe>();
        keys_ = pad->AddComponent<KeyProbe>();
        Frame();
    }
    void TearDown() override {
        engine::Log::Unsubscribe(token_);
        engine::Device::ClearQuitRequest();
        ScriptRunner::ResetForTests();
        UiFixture::TearDown();
    }
    // Runs the script (without waiting for start-up) until it ends.
    void Run(const std::string& script) {
        ScriptRunner::Options o;
        o.waitForStartup = false;
        // Parses and starts the script, then runs up to 2000 frames. A failed ASSERT returns from
        // this helper only, so the calling test still carries on with its own checks.
        ScriptRunner::Start(ScriptRunner::Parse(script), o);
        for (int i = 0; i < 2000 && !ScriptRunner::Finished(); ++i) Frame();
        ASSERT_TRUE(ScriptRunner::Finished()) << script;
    }
    bool Logged(const std::string& part) const {
        for (const auto& l : log_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> log_;
    std::uint64_t token_ = 0;
    int clicks_ = 0;
    DragProbe* drag_ = nullptr;
    KeyProbe* keys_ = nullptr;
};

TEST(ScriptParsing, SplitsLinesWordsAndComments) {
    auto lines = ScriptRunner::Parse("wait 1; tap Ok ;;\nquit 2");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, "tap Ok");
    // Parse numbers the commands and skips empty ones, so quit is the third although it stands on
    // the second text line. ParseFile gives the line in the file, counting blank and comment
    // lines, so two commands on one line share the number 5.
    EXPECT_EQ(lines[2].number, 3);
    auto file = ScriptRunner::ParseFile("# check\nwait 1\n\n  # more\ntap Ok; quit\n");
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[0].number, 2);
    EXPECT_EQ(file[1].number, 5);
    EXPECT_EQ(file[2].number, 5);
    EXPECT_EQ(ScriptRunner::Words("tap \"Main Menu/Play\"  x"),
              (std::vector<std::string>{"tap", "Main Menu/Play", "x"}));
    // A quoted empty string is kept as a word, whereas repeated spaces produce none.
    EXPECT_EQ(ScriptRunner::Words("expect \"\""), (std::vector<std::string>{"expect", ""}));
}

TEST_F(ScriptRunnerTest, TapDragAndKeyGoThroughTheInputPath) {
    Run("tap Panel/Ok; expect \"Press me\"; drag Pad 60 0 0.1; key Space 0.1; quit 4");
    EXPECT_EQ(clicks_, 1);
    EXPECT_NEAR(drag_->moved.x, 60.0f, 0.01f);
    EXPECT_TRUE(drag_->ended);
    // A hold of 0.1 s at 60 frames per second is six frames.
    EXPECT_GE(keys_->framesDown, 6);
    EXPECT_EQ(ScriptRunner::ExitCode(), 4);
    // Quitting is only a request on the device, so the test goes on running and can read the exit
    // code.
    EXPECT_TRUE(engine::Device::QuitRequested());
}

TEST_F(ScriptRunnerTest, FailuresStopTheRunWithTheirLine) {
    struct Case {
        std::string script;
        std::string message;
    } cases[] = {
        {"wait 0; nosuch thing", "Line 2 failed: nosuch thing: unknown command \"nosuch\""},
        {"tap Missing", "no node \"Missing\" on screen"},
        {"expect Nothing", "\"Nothing\" is not on screen"},
        {"expect-not \"Press me\"", "is shown by the text Canvas/Panel/Ok/Label"},
        {"wait-for Popup_X 0.1", "\"Popup_X\" did not appear within 0.1 s"},
        {"wait soon", "\"soon\" is not a number"},
        {"drag Pad 1", "usage: drag NODE_PATH DX DY SECONDS"},
        {"key Hyper", "unknown key \"Hyper\""},
    };
    for (const Case& c : cases) {
        // Exit code, quit request and log are cleared for each case, so an earlier failure cannot
        // satisfy a later check.
        ScriptRunner::ResetForTests();
        engine::Device::ClearQuitRequest();
        log_.clear();
        // The added tap must not run after the failure. The click count is not cleared between
        // cases, so the single check after the loop covers them all.
        Run(c.script + "; tap Panel/Ok");
        EXPECT_EQ(ScriptRunner::ExitCode(), ScriptRunner::kFailureExitCode) << c.script;
        EXPECT_TRUE(Logged(c.message)) << c.script;
        EXPECT_TRUE(engine::Device::QuitRequested()) << c.script;
    }
    EXPECT_EQ(clicks_, 0) << "nothing after a failed line runs";
}

TEST_F(ScriptRunnerTest, ACoveredNodeIsNotTapped) {
    // Stretched over the whole screen and created after the panel, so it lies on top, and its
    // image catches the tap.
    engine::Node* cover = Make("Cover", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    cover->AddComponent<engine::Image>();
    Frame();
    Run("tap Ok");
    // The reported point is the centre of the button, 50 below the middle of the screen: 360 - 50
    // = 310.
    EXPECT_TRUE(Logged("is covered at (640, 310) by Canvas/Cover"));
    EXPECT_EQ(clicks_, 0);
}

}  // namespace
