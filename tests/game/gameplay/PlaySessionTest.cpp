// The play session with the game's real screens: the screen stack, the loading indicator and the
// confirm popup. Only the garage, the playground, the cars and the web server are stand-ins.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "framework/console/ScriptRunner.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "game/gameplay/GameLogic_FreeDrive.h"
#include "game/gameplay/GameLogic_League.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "game/ui/Popup_Confirm.h"
#include "tests/game/gameplay/PlaySessionFakes.h"

namespace game {
namespace {

using Dorvek::GameManager;

// The screens, popups and loading indicator are the real ones, while the league service is
// scripted by each test through `league`. Every log line is collected, so that tests can look for
// reported errors.
class PlaySessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The static managers are cleared first. The canvas comes later in this method, because a
        // reset after it would leave the screens with nothing to open on.
        GameManager::ResetForTests();
        Dorvek::Loading::ResetForTests();
        engine::Input::SetScreenSize({1280, 720});
        // The texts must be loaded, since the popup's label is compared with a localized line.
        Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
        canvasNode_ = engine::Node::Create("GameCanvas");
        GameManager::SetCanvas(canvasNode_->AddComponent<engine::Canvas>());
        auto fakeLeague = std::make_unique<test::FakeLeague>();
        // The session takes over the service, so the plain pointer is taken before the move and
        // stays valid as long as the session keeps it.
        league = fakeLeague.get();
        session.SetLeagueService(std::move(fakeLeague));
        logToken_ = engine::Log::Subscribe(
            [this](engine::LogLevel, const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        // The subscription calls back into this fixture, so it ends before anything else is torn
        // down.
        engine::Log::Unsubscribe(logToken_);
        engine::Engine::Reset();
        GameManager::ResetForTests();
        Dorvek::Loading::ResetForTests();
        PlayInfo::ResetForTests();
        GameLogic_League::ResetForTests();
    }
    bool Logged(const std::string& part) const {
        for (const auto& line : log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> log;
    std::uint64_t logToken_ = 0;
    std::shared_ptr<engine::Node> canvasNode_;
    PlaySession session;
    test::FakeLeague* league = nullptr;
};

TEST_F(PlaySessionTest, FailedLeagueRequestOpensTheConfirmPopupAndStillCallsBack) {
    int requests = 0;
    int loadingDuringRequest = -1;
    // The answer comes within the request itself: the first call fails and later ones succeed.
    // That makes the loading count readable mid-request, where it is 1, and it must be back at 0
    // once the call returns.
    league->onGetInfo = [&](const std::string&, std::function<void(bool, const LeagueInfo&)> cb) {
        ++requests;
        loadingDuringRequest = Dorvek::Loading::Count();
        LeagueInfo info;
        info.score = 55;
        cb(requests > 1, info);
    };
    std::vector<bool> results;
    auto record = [&](bool ok, const LeagueInfo&) { results.push_back(ok); };
    GameLogic_League::GetLeagueInfo("total", record);
    EXPECT_EQ(loadingDuringRequest, 1);
    EXPECT_EQ(Dorvek::Loading::Count(), 0);
    auto* popup = dynamic_cast<Popup_Confirm*>(GameManager::CurrentPopup());
    ASSERT_NE(popup, nullptr);
    // The popup gets one frame before its label and buttons are read.
    engine::Engine::Step(1.0f / 60);
    EXPECT_EQ(popup->descLabel()->FormattedText(), Dorvek::Localization::LocalKit::Get("internet_failed"));
    EXPECT_TRUE(popup->okButton()->GetNode().ActiveSelf());
    EXPECT_FALSE(popup->cancelButton()->GetNode().ActiveSelf());

    // A failed answer is not cached, so this call asks the service again and succeeds. The one
    // after it is served from the cache: three results, but only two requests.
    GameLogic_League::GetLeagueInfo("total", record);
    GameLogic_League::GetLeagueInfo("total", record);  // cached
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(results, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(GameLogic_League::infos["total"].score, 55);
}

TEST_F(PlaySessionTest, FreeDriveSwitchesScenesAndGoesHomeOnlyWhenThePauseScreenSaysSo) {
    // Both scenes write to one list, so the checks cover the order between them as well: the old
    // scene is unloaded before the new one loads.
    std::vector<std::string> calls;
    test::FakeScene garage("garage", calls), playground("playground", calls);
    session.SetGarage(&garage);
    session.SetPlayground(&playground);

    auto logic = std::make_shared<GameLogic_FreeDrive>();
    // The logic is installed in PlayInfo before it starts, as a real session would have it.
    PlayInfo::Reset(PlayInfo::Mode::FreeDrive, logic);
    logic->OnStart();
    EXPECT_EQ(GameManager::TypeStack().back(), "State_Playing");
    // Leaving only asks: nothing is unloaded until the pause is closed. An answer of false keeps
    // the player in the playground with no further calls, and true swaps the scenes back.
    logic->OnLeave(nullptr);
    session.ClosePause(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"-garage", "+playground"}));
    logic->OnLeave(nullptr);
    session.ClosePause(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"-garage", "+playground", "-playground", "+garage"}));
    EXPECT_EQ(GameManager::TypeStack(), std::vector<std::string>{"State_Main"});
    session.ClosePause(true);  // answered already: nothing happens
    EXPECT_EQ(calls.size(), 4u);

    logic->OnLeave(nullptr);
    // PlayInfo and the test each hold the logic, so both must let go of it. The session's open
    // question does not keep it alive, and the late answer then finds nobody to act on it.
    PlayInfo::ResetForTests();
    logic.reset();
    session.ClosePause(true);  // the logic is gone: nothing happens
    EXPECT_EQ(calls.size(), 4u);
}

// The developers' `state State_Main` from the playground goes home as the pause screen's Home does;
// elsewhere, and for any other state, it only opens the state.
TEST_F(PlaySessionTest, TheStateCommandForTheMainMenuLeavesThePlaygroundAsHomeDoes) {
    std::vector<std::string> calls;
    test::FakeScene garage("garage", calls), playground("playground", calls);
    session.SetGarage(&garage);
    session.SetPlayground(&playground);
    // A fatal check inside a lambda ends only the lambda, so each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The runner is static and is reset for each
    // script, and five frames are the most it may take.
    auto run = [](const std::string& script) {
        Dorvek::ScriptRunner::ResetForTests();
        Dorvek::ScriptRunner::Options options;
        options.waitForStartup = false;
        Dorvek::ScriptRunner::Start(Dorvek::ScriptRunner::Parse(script), options);
        for (int i = 0; i < 5 && !Dorvek::ScriptRunner::Finished(); ++i) engine::Engine::Step(1.0f / 60);
        ASSERT_TRUE(Dorvek::ScriptRunner::Finished());
        ASSERT_EQ(Dorvek::ScriptRunner::ExitCode(), 0) << script;
    };

    ASSERT_NO_FATAL_FAILURE(run("state State_Main"));
    EXPECT_TRUE(calls.empty()) << "from the menus nothing is unloaded";

    auto logic = std::make_shared<GameLogic_League>("total");
    PlayInfo::Reset(PlayInfo::Mode::League, logic);
    logic->OnStart();
    // An entry is planted so that the empty cache at the end means something: it shows that the
    // way home ran through the league's own logic and not just a swap of scenes.
    GameLogic_League::infos["total"] = LeagueInfo{};
    ASSERT_NO_FATAL_FAILURE(run("state State_Settings"));
    EXPECT_EQ(GameManager::TypeStack().front(), "State_Settings");
    // The settings screen replaced the stack, but the playground is still loaded, so the next
    // command has something to leave.
    EXPECT_EQ(calls, (std::vector<std::string>{"-garage", "+playground"}));

    ASSERT_NO_FATAL_FAILURE(run("state State_Main"));
    EXPECT_EQ(calls, (std::vector<std::string>{"-garage", "+playground", "-playground", "+garage"}));
    EXPECT_EQ(GameManager::TypeStack(), std::vector<std::string>{"State_Main"});
    EXPECT_TRUE(GameLogic_League::infos.empty()) << "the league's own way home";
    Dorvek::ScriptRunner::ResetForTests();
}

TEST_F(PlaySessionTest, MissingPartsAreLoggedErrorsOnce) {
    session.LoadGarage();
    session.LoadGarage();
    session.LoadPlayground();
    Player remote;
    // The player needs a model here; without one the car would be refused before the lack of an
    // assembly is noticed.
    remote.carModel->id = 2;
    EXPECT_FALSE(remote.CreateCar(nullptr));
    // The answer is true although no car could be built: it tells that this remote player has a
    // model to show, not that building worked.
    EXPECT_TRUE(remote.ValidateCar(Player::InPlaying));
    int garageErrors = 0;
    // The lines are counted rather than searched for, because the point is that two attempts to
    // load the garage log one error.
    for (const auto& line : log)
        if (line.find("no garage plugged in: cannot load the garage") != std::string::npos) ++garageErrors;
    EXPECT_EQ(garageErrors, 1);
    EXPECT_TRUE(Logged("no playground plugged in: cannot load the playground"));
    EXPECT_TRUE(Logged("no car assembly plugged in: cannot build a player's car"));
    EXPECT_TRUE(Logged("no playground plugged in: cannot build a remote car in the playground"));
}

TEST_F(PlaySessionTest, CarsAreBuiltThroughThePluggedAssemblyAndRemoteCarsWhereTheMessageSays) {
    std::vector<std::string> calls;
    test::FakeScene garage("garage", calls), playground("playground", calls);
    session.SetGarage(&garage);
    session.SetPlayground(&playground);
    auto assembly = std::make_unique<test::FakeCarAssembly>();
    test::FakeCarAssembly* cars = assembly.get();
    session.SetCarAssembly(std::move(assembly));

    Player remote;
    // A player without a model is refused before the assembly is touched, which is why one build
    // and one destroy are counted after the next, successful call.
    EXPECT_FALSE(remote.CreateCar(nullptr));  // no model
    EXPECT_FALSE(remote.ValidateCar(Player::InPlaying));
    remote.carModel->id = 2;
    EXPECT_TRUE(remote.CreateCar(nullptr));
    EXPECT_EQ(cars->built, 1);
    EXPECT_EQ(cars->destroyed, 1);  // the old car goes first
    // A driver's car goes to the playground only while we are there; from the menus it is parked.
    EXPECT_TRUE(remote.ValidateCar(Player::InPlaying));
    session.LoadPlayground();
    // The same message gives two results: before the playground was loaded it parked the car in
    // the garage, and now it builds it in the playground. InGarage sends it to the garage even
    // while we are driving.
    EXPECT_TRUE(remote.ValidateCar(Player::InPlaying));
    EXPECT_TRUE(remote.ValidateCar(Player::InGarage));
    EXPECT_EQ(calls, (std::vector<std::string>{"car garage", "+playground", "car playground", "car garage"}));
    // Until now the assembly reported -1, which never matched model 2, so each check built a car
    // again. With the ids equal, the check still answers true but builds nothing.
    cars->carId = 2;
    EXPECT_TRUE(remote.ValidateCar(Player::InGarage));
    EXPECT_EQ(calls.size(), 4u);  // already that car
    // The local player is refused even with a model set, so this path builds cars for remote
    // players only.
    PlayInfo::player->carModel->id = 1;
    EXPECT_FALSE(PlayInfo::player->ValidateCar(Player::InPlaying));
}

}  // namespace
}  // namespace game
