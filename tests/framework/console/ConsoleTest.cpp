// The developer console on its real template, headless: pacing of log lines, folded repeats, split
// long texts, the virtual view, the frame-rate readout, lines from other threads and the saved log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Folders.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "framework/console/Console.h"

namespace {

using Dorvek::Console;

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::UiSystem::ResetForTests();
        engine::Input::SetScreenSize({1280, 720});
        // A static limit that the splitting test lowers, so it is set again before each test.
        Console::maxTextLength = 15000;
        Console::SetEnabled(true);
        ASSERT_TRUE(Console::Enabled());
        // Lines still pending must reach the view before Clear; otherwise they would arrive
        // afterwards and upset the tests that count lines.
        Drain();
        Console::Instance()->Clear();
        Console::Instance()->SetOpen(true);  // the log view is measured unfolded
    }
    void TearDown() override {
        Console::SetEnabled(false);
        // One frame runs between switching off and the check, so a removal that waits for the
        // frame to finish still counts.
        engine::Engine::Step(1.0f / 60.0f);
        EXPECT_FALSE(Console::Enabled());
        engine::Engine::Reset();
        engine::UiSystem::ResetForTests();
    }
    static void Steps(int frames, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) engine::Engine::Step(dt);
    }
    // Runs frames until every pending line is in the view.
    static void Drain() {
        // The cap turns a queue that never empties into a failed check later on instead of an
        // endless loop.
        for (int i = 0; i < 10000 && Console::PendingCount() > 0; ++i) Steps(1);
    }
    // Dereferences the instance without a check, so it may be used only while the console is
    // enabled.
    static Console& C() { return *Console::Instance(); }
    static std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const auto& l : C().textList()) out.push_back(l.DisplayText());
        return out;
    }
};

TEST_F(ConsoleTest, LinesArePacedTwoFramesOutOfThree) {
    for (int i = 0; i < 6; ++i) Console::AddLog("line " + std::to_string(i), Console::kWhite);
    Steps(3);
    // One line enters per frame in two frames out of three: 3 frames bring 2 lines, and 9 frames
    // bring all 6.
    EXPECT_EQ(C().textList().size(), 2u);
    Steps(6);
    EXPECT_EQ(C().textList().size(), 6u);
    EXPECT_EQ(Console::PendingCount(), 0u);
    // Each line sits below the ones before it.
    float top = 0.0f;
    for (const auto& line : C().textList()) {
        // Tops run downwards from 0 as negative values: after lines of height h1 and h2, the third
        // line's top is -(h1 + h2). The content height is the plain sum, so there is no gap
        // between lines.
        EXPECT_FLOAT_EQ(line.top, -top);
        EXPECT_GT(line.height, 0.0f);
        top += line.height;
    }
    EXPECT_FLOAT_EQ(C().ContentHeight(), top);
}

TEST_F(ConsoleTest, RepeatsFoldAndColoursFollowTheLevel) {
    for (int i = 0; i < 5; ++i) engine::Log::Info("[Test] the same message");
    engine::Log::Warning("[Test] careful");
    engine::Log::Error("[Test] broken");
    Drain();
    const auto& lines = C().textList();
    ASSERT_GE(lines.size(), 3u);
    // Counted from the end, because other lines may have been logged before these. The five equal
    // messages take one entry, leaving three entries for seven calls.
    const auto& same = lines[lines.size() - 3];
    EXPECT_EQ(same.repeated, 5);
    EXPECT_EQ(same.DisplayText(), "(5) [Test] the same message");
    EXPECT_EQ(lines[lines.size() - 2].color, Console::kYellow);
    EXPECT_EQ(lines.back().color, Console::kRed);
    EXPECT_EQ(same.color, Console::kWhite);
}

TEST_F(ConsoleTest, LongTextsSplitFromTheFront) {
    struct Case {
        int max;
        std::size_t length;
        std::vector<std::size_t> parts;
    } cases[] = {
        {15000, 40000, {10000, 15000, 15000}},
        {15000, 15000, {15000}},
        {2000, 4001, {1, 2000, 2000}},
    };
    // The remainder goes into the first part and the later parts are full: 40000 = 10000 + 2 x
    // 15000, and 4001 = 1 + 2 x 2000. A text of exactly the limit stays whole, with no empty part
    // in front.
    for (const Case& c : cases) {
        C().Clear();
        Console::maxTextLength = c.max;
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) text += char('a' + i % 26);
        // AddToLog puts the text into the list at once, without the paced queue of AddLog, so no
        // frames need to run before the checks.
        C().AddToLog(text, Console::kWhite);
        ASSERT_EQ(C().textList().size(), c.parts.size()) << c.length;
        std::string joined;
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(C().textList()[i].text.size(), c.parts[i]) << c.length;
            joined += C().textList()[i].text;
        }
        EXPECT_EQ(joined, text);
    }
    // Characters, not bytes: a multi-byte text splits between characters.
    C().Clear();
    Console::maxTextLength = 3;
    // Five characters in nine bytes. With a limit of 3 they split as 2 + 3 characters, which is 4
    // and 5 bytes; counting bytes would give three parts and cut letters in half.
    C().AddToLog("\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85!", Console::kWhite);  // four Persian letters and "!"
    ASSERT_EQ(C().textList().size(), 2u);
    EXPECT_EQ(C().textList()[0].text, "\xd8\xb3\xd9\x84");
    EXPECT_EQ(C().textList()[1].text, "\xd8\xa7\xd9\x85!");
}

TEST_F(ConsoleTest, OnlyLinesInViewHaveElementsAndTheViewFollowsTheBottom) {
    for (int i = 0; i < 120; ++i) Console::AddLog("entry " + std::to_string(i), Console::kWhite);
    Drain();
    // The last lines have only just arrived, so two more frames let the view give them their
    // elements.
    Steps(2);
    int shown = 0;
    for (const auto& line : C().textList())
        if (auto* t = line.visual.Get()) {
            ++shown;
            EXPECT_EQ(t->GetText(), line.DisplayText());
        }
    EXPECT_GT(shown, 3);
    EXPECT_LT(shown, 40);  // the view holds a screenful, not 120
    // The newest line has an element and the oldest has none, which shows that the view has
    // scrolled to the bottom.
    EXPECT_TRUE(C().textList().back().visual.Get() != nullptr);
    EXPECT_TRUE(C().textList().front().visual.Get() == nullptr);
}

TEST_F(ConsoleTest, FoldedItTakesNoTapsButItsChipsAndTheChipUnfoldsIt) {
    // A game button under the top half of the screen, where the panel lies when unfolded.
    auto canvasNode = engine::Node::Create("GameCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    canvas->SetReferenceResolution({1280, 720});
    auto buttonNode = engine::Node::Create("Settings", canvasNode.get());
    auto* rt = buttonNode->AddComponent<engine::RectTransform>();
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition({20, -20});
    rt->SetSizeDelta({300, 300});
    buttonNode->AddComponent<engine::Image>();
    int clicks = 0;
    buttonNode->AddComponent<engine::Button>()->OnClick().Add([&clicks] { ++clicks; });
    // The button hangs from the top left corner and covers x 20 to 320 and y 400 to 700, with y
    // counted upwards, so (100, 620) lies well inside it.
    const glm::vec2 settings{100, 720 - 100};

    C().SetOpen(false);
    Steps(2);
    // Taps are matched against the elements' rectangles, so the layout is brought up to date
    // before each change of state is probed.
    engine::UiSystem::Layout();
    engine::UiSystem::Tap(settings);
    EXPECT_EQ(clicks, 1) << "the folded console took the tap";

    engine::Button* chip = C().GetNode().Find("Toggle")->GetComponent<engine::Button>();
    ASSERT_NE(chip, nullptr);
    engine::UiSystem::Tap(chip->GetNode().GetComponent<engine::RectTransform>()->WorldRect().Center());
    EXPECT_TRUE(C().IsOpen());
    Steps(2);
    engine::UiSystem::Layout();
    engine::UiSystem::Tap(settings);
    EXPECT_EQ(clicks, 1) << "the unfolded panel is the developer's to use";
    // The same chip must stay reachable above the open panel, or the console could not be folded
    // again by touch.
    engine::UiSystem::Tap(chip->GetNode().GetComponent<engine::RectTransform>()->WorldRect().Center());
    EXPECT_FALSE(C().IsOpen());
}

TEST_F(ConsoleTest, FrameRateReadoutAndColours) {
    struct Case {
        float dt;
        const char* text;
        glm::vec4 color;
    } cases[] = {
        {1.0f / 60.0f, "FPS:\n60.0", Console::kGreen},
        {1.0f / 20.0f, "FPS:\n20.0", Console::kYellow},
        {1.0f / 5.0f, "FPS:\n5.0", Console::kRed},
    };
    for (const Case& c : cases) {
        // Runs a little over 1.2 s at each rate, for example 24 + 2 = 26 frames at 20 per second,
        // so that frames of the previous case no longer count.
        Steps(static_cast<int>(1.2f / c.dt) + 2, c.dt);  // the last window holds only this rate
        EXPECT_EQ(C().FpsText(), c.text) << c.dt;
        EXPECT_EQ(C().FpsColor(), c.color) << c.dt;
    }
}

TEST_F(ConsoleTest, LogLinesFromOtherThreadsAllArrive) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Thread and index make each text unique, so folding cannot merge two of them and 4 x
            // 50 messages must give 200 lines.
            for (int i = 0; i < 50; ++i)
                engine::Log::Info("[Worker] " + std::to_string(t) + "/" + std::to_string(i));
        });
    // Joined before draining: the queue could be empty for a moment while a worker still has lines
    // to send, and Drain would stop too early.
    for (auto& th : threads) th.join();
    Drain();
    int arrived = 0;
    for (const auto& line : C().textList())
        if (line.text.rfind("[Worker] ", 0) == 0) ++arrived;
    EXPECT_EQ(arrived, 200);
}

TEST_F(ConsoleTest, SaveLogWritesTheDisplayTextsWithCrLf) {
    C().AddToLog("first", Console::kWhite);
    C().AddToLog("again", Console::kWhite);
    C().AddToLog("again", Console::kWhite);
    std::vector<std::string> log;
    // The command reports its file only through the log, so the path is what follows the nine
    // characters of "Saved to ". The listener holds a reference to a local vector and has to be
    // removed before that goes out of scope.
    auto token = engine::Log::Subscribe([&log](engine::LogLevel, const std::string& m) { log.push_back(m); });
    Console::RunCommand("save log");
    engine::Log::Unsubscribe(token);
    std::string path;
    for (const auto& m : log)
        if (m.rfind("Saved to ", 0) == 0) path = m.substr(9);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), engine::Folders::Cache());
    // Binary mode keeps the carriage returns, which text mode would drop on Windows.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    EXPECT_NE(text.find("first\r\n(2) again\r\n"), std::string::npos) << text;
}

TEST_F(ConsoleTest, DeviceIdInGroupsOfFourAndSystemInfo) {
    const std::string spaced = Console::DisplayDeviceID();
    // Groups of four put a space at indices 4, 9, 14 and so on, hence the step of five.
    for (std::size_t i = 4; i < spaced.size(); i += 5) EXPECT_EQ(spaced[i], ' ') << spaced;
    const std::string info = Console::GetSystemInfo();
    EXPECT_EQ(info.rfind("GPU Memory: ", 0), 0u);
    EXPECT_NE(info.find(" - System Memory: "), std::string::npos);
    EXPECT_NE(info.find("\nTotalUnusedReservedMemory:"), std::string::npos);
    // Together with the check above, this pins the format: this label has no space after its
    // colon, unlike the two memory labels before it.
    EXPECT_EQ(info.find("TotalUnusedReservedMemory: "), std::string::npos);
}

}  // namespace
