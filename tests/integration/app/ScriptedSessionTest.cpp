// Scripted sessions of the real game executable against the real web server on loopback: the
// commands people and the other tests use to walk through screens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Folders.h"
#include "engine/core/Json.h"
#include "tests/support/LocalWebServer.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using dorvek::test::ShellQuote;

struct GameRun {
    int exitCode = -1;
    std::string log;  // standard output and error together
};

// GoogleTest builds a new fixture object for each test, so each test has its own web server, and
// the runs inside one test share it. The ASSERT in SetUp keeps the test body from running when
// that server is not up. Run then goes through the shell and hands back the exit code together
// with the text that the tests search.
class ScriptedSession : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(web_.Running()) << "dorvek-web did not start"; }
    // Each run gets a fresh data folder: a first start, as on a new phone.
    GameRun Run(const std::string& args, const std::string& settingsJson = "") {
        // The counter goes up before it is used, so after a run its folder is still "game" plus
        // runs_. The layout editor test relies on this to find the settings that were saved.
        const fs::path data = engine::Folders::Cache() / ("game" + std::to_string(++runs_));
        // The counter starts from 0 in each execution of the test program, so a folder with the
        // same number could be left from an earlier one.
        fs::remove_all(data);
        fs::create_directories(data);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the game starts. With an empty argument no settings file is written at
        // all.
        if (!settingsJson.empty()) std::ofstream(data / "settings.json") << settingsJson;
        // The arguments go in unquoted so that the shell splits them into flags; a script must
        // therefore come already quoted, or its semicolons would end the command. A game that
        // hangs is stopped after 120 seconds, and timeout then reports 124, which matches none of
        // the codes expected here.
        std::string command = "DORVEK_DATA_DIR=" + ShellQuote(data.string()) +
                              " DORVEK_ONLINE_DOMAIN=" + web_.BaseUrl() + " timeout 120 " +
                              ShellQuote(std::string(DORVEK_BINARY_DIR) + "/dorvek") + " " + args + " 2>&1";
        const dorvek::test::ToolRun run = dorvek::test::RunShell(command);
        return {run.exitCode, run.out};
    }
    static bool Has(const GameRun& run, const std::string& text) {
        return run.log.find(text) != std::string::npos;
    }

    dorvek::test::LocalWebServer web_{engine::Folders::Cache() / "web"};
    static inline int runs_ = 0;  // over all tests of the program: no run sees another's data
};

TEST_F(ScriptedSession, HeadlessRunsConsoleCommandsAndQuitsWithTheGivenCode) {
    GameRun run = Run("--headless --exec " + ShellQuote("wait 1; profile display; quit 0"));
    EXPECT_EQ(run.exitCode, 0) << run.log;
    // The profile JSON of the first session: car 0 and the granted money.
    EXPECT_TRUE(Has(run, "\"cars\": [")) << run.log;
    // The number is the command's place in the script: wait is 1, profile display is 2 and quit is
    // 3.
    EXPECT_TRUE(Has(run, "[Script] 3: quit 0")) << run.log;

    // A code other than 0 shows that the argument of quit reaches the shell and is not just the
    // result of a normal end.
    run = Run("--headless --exec " + ShellQuote("quit 7"));
    EXPECT_EQ(run.exitCode, 7) << run.log;
}

TEST_F(ScriptedSession, FailuresEndTheRunWithCodeThreeAndTheirLine) {
    struct Case {
        std::string script;
        std::string message;
    } cases[] = {
        {"tap NoSuchNode", "Line 1 failed: tap NoSuchNode: no node \"NoSuchNode\" on screen"},
        {"wait 0; frobnicate 1 2", "Line 2 failed: frobnicate 1 2: unknown command \"frobnicate\""},
        {"expect NoSuchText", "Line 1 failed: expect NoSuchText: \"NoSuchText\" is not on screen"},
        {"wait-for Popup_Nothing 0.2", "\"Popup_Nothing\" did not appear within 0.2 s"},
        {"screenshot x.png", "screenshots need a window"},
    };
    for (const Case& c : cases) {
        // The added quit 0 would end the run with 0 if the script carried on past the failing
        // command, so code 3 also shows that it stopped there.
        GameRun run = Run("--headless --exec " + ShellQuote(c.script + "; quit 0"));
        EXPECT_EQ(run.exitCode, 3) << c.script << "\n" << run.log;
        EXPECT_TRUE(Has(run, c.message)) << c.script << "\n" << run.log;
    }
}

TEST_F(ScriptedSession, ScriptFileWithComments) {
    const fs::path file = engine::Folders::Cache() / "session.txt";
    {
        std::FILE* f = std::fopen(file.string().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("# a scripted check\nexpect State_Main\n\nwait 0.1\nexpect NotThere\n", f);
        std::fclose(f);
    }
    GameRun run = Run("--headless --exec-file " + ShellQuote(file.string()));
    EXPECT_EQ(run.exitCode, 3) << run.log;
    EXPECT_TRUE(Has(run, "Line 5 failed: expect NotThere")) << run.log;
    // A script file that cannot be opened gives the same code as a failed command.
    EXPECT_EQ(Run("--headless --exec-file /no/such/file").exitCode, 3);
}

TEST_F(ScriptedSession, StoredDebugModeBringsTheConsoleBackAtStart) {
    // It starts folded behind its frame-rate chip, which unfolds it; the newest lines are in view:
    // what the command logged shows up there.
    const std::string script =
        "expect Console/Toggle; expect-not Console/Panel; wait 1; expect \"FPS \"; tap Console/Toggle;"
        " expect Console/Panel; expect \"FPS:\"; path data; wait 1; expect \"Execute: path data\"; quit 0";
    // The setting has to be in the folder before the start. The second run, with no settings file,
    // is the counterpart: there the toggle must not exist.
    GameRun on = Run("--headless --exec " + ShellQuote(script), R"({"FoundationConfigs.DebugMode": 1})");
    EXPECT_EQ(on.exitCode, 0) << on.log;
    GameRun off = Run("--headless --exec " + ShellQuote("expect-not Console/Toggle; quit 0"));
    EXPECT_EQ(off.exitCode, 0) << off.log;
}

TEST_F(ScriptedSession, TheKeyboardDrivesTheLocalCar) {
    GameRun run =
        Run("--headless --exec " +
            ShellQuote("play free; wait-for State_Playing 30; wait 1; car-state; key W 3; car-state;"
                       " key D 1; car-state; quit 0"));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    std::vector<engine::Json> states;
    std::istringstream lines(run.log);
    // A search from the end limited to position 0 matches only at the start of a line, which picks
    // the car-state output out of the rest of the log.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("{\"speedKmh\"", 0) == 0) states.push_back(engine::Json::parse(line));
    // The three car-state commands give the entries in order: at rest, after W, after D. The
    // indexing below needs all three.
    ASSERT_EQ(states.size(), 3u) << run.log;
    EXPECT_LT(states[0]["speedKmh"].get<float>(), 5.0f);
    EXPECT_GT(states[1]["speedKmh"].get<float>(), 30.0f) << "W held for 3 s";
    EXPECT_GT(states[2]["steer"].get<float>(), 0.5f) << "D steers right";
    // The distance is the sum of the changes along components 0 and 2, not a straight line: 6 and
    // 5 give 11 and pass. Component 1 is left out.
    const float moved =
        std::abs(states[1]["position"][2].get<float>() - states[0]["position"][2].get<float>()) +
        std::abs(states[1]["position"][0].get<float>() - states[0]["position"][0].get<float>());
    EXPECT_GT(moved, 10.0f);
}

TEST_F(ScriptedSession, TiltSteersTheLocalCarOnlyInTiltMode) {
    GameRun run =
        Run("--headless --exec " +
            ShellQuote("steering tilt; play free; wait-for State_Playing 30; wait 1; tilt 20; wait 1;"
                       " car-state; tilt -40; wait 1; car-state; steering buttons; wait 0.5; car-state;"
                       " quit 0"));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    std::vector<float> steer;
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("{\"speedKmh\"", 0) == 0)
            steer.push_back(engine::Json::parse(line)["steer"].get<float>());
    ASSERT_EQ(steer.size(), 3u) << run.log;
    // The expected share runs from the 4 degree dead zone to the 28 degree limit: 16 / 24, about
    // 0.67.
    EXPECT_NEAR(steer[0], (20.0f - 4.0f) / (28.0f - 4.0f), 0.05f) << "20 degrees right, past the dead zone";
    EXPECT_LT(steer[1], -0.95f) << "40 degrees left is past the limit";
    // The script never sets the tilt back from -40, so a value near 0 can only come from the
    // change of mode.
    EXPECT_NEAR(steer[2], 0.0f, 0.05f) << "with buttons chosen the tilt no longer steers";
}

TEST_F(ScriptedSession, AControlDraggedInTheLayoutEditorIsThereAfterARestart) {
    GameRun edit =
        Run("--headless --exec " +
            ShellQuote("popup Popup_ControlsLayout; wait 0.5;"
                       " drag Popup_ControlsLayout/Controls/Brake -300 150 0.5; wait 0.3; quit 0"));
    ASSERT_EQ(edit.exitCode, 0) << edit.log;
    // This must be read before the next Run, which raises runs_ and so changes the folder name.
    std::ifstream stored(engine::Folders::Cache() / ("game" + std::to_string(runs_)) / "settings.json");
    const std::string settings((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    ASSERT_NE(settings.find("Controls.Layout.Landscape.buttons"), std::string::npos) << settings;

    // The second run has a new, empty folder; the settings text passed in is all that carries over
    // from the first.
    GameRun play =
        Run("--headless --exec " + ShellQuote("play free; wait-for State_Playing 30; wait 1; tree; quit 0"),
            settings);
    ASSERT_EQ(play.exitCode, 0) << play.log;
    // "Brake [RectTransform] ... rect(X,Y WxH)": the default brake is centred at (991, 104).
    const std::size_t at = play.log.find("Brake [RectTransform]");
    ASSERT_NE(at, std::string::npos) << play.log;
    float x = 0, y = 0, w = 0, h = 0;
    // The search for the rectangle begins at the Brake entry, so that an earlier node's rectangle
    // is not taken. Fewer than four numbers read would leave zeros in the checks below.
    ASSERT_EQ(std::sscanf(play.log.c_str() + play.log.find("rect(", at), "rect(%f,%f %fx%f)", &x, &y, &w, &h),
              4);
    // Comparing centres keeps the check independent of the button's size: 991 - 300 = 691 across
    // and 104 + 150 = 254 up.
    EXPECT_NEAR(x + w / 2, 991.0f - 300.0f, 2.0f);
    EXPECT_NEAR(y + h / 2, 104.0f + 150.0f, 2.0f);
}

TEST_F(ScriptedSession, WindowTapsAPopupButtonClosedAndScreenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const fs::path before = engine::Folders::Cache() / "popup.png";
    const fs::path after = engine::Folders::Cache() / "closed.png";
    const std::string script =
        "test confirm; wait-for Popup_Confirm; wait 0.6; screenshot " + before.string() +
        "; tap Popup_Confirm/OkButton; wait-gone Popup_Confirm; expect-not Popup_Confirm;"
        " expect State_Main; screenshot " +
        after.string() + "; quit 0";
    GameRun run = Run("--size 960x540 --exec " + ShellQuote(script));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // The log line shows that the tap was taken as the OK answer, which the popup's disappearance
    // alone would not.
    EXPECT_TRUE(Has(run, "The test confirmation was answered: ok")) << run.log;
    dorvek::test::Screenshot open, closed;
    ASSERT_TRUE(open.Load(before.string()));
    ASSERT_TRUE(closed.Load(after.string()));
    // The popup's white panel fills the middle of the screen, and is gone afterwards.
    engine::Rect middle{330, 200, 300, 140};
    // The rectangle is centred in the 960x540 window and covers 300 x 140 = 42,000 pixels, so it
    // has to change along with the size flag. The wide gap between the two limits leaves room for
    // text and buttons on the panel and for some white in the scene behind it.
    EXPECT_GT(open.Ink(middle, 1.0f, glm::vec4(1, 1, 1, 1)), 20000);
    EXPECT_LT(closed.Ink(middle, 1.0f, glm::vec4(1, 1, 1, 1)), 2000);
}

}  // namespace
