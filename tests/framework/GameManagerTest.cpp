/*
 * Drives GameManager's screen stack: states replace each other and leave a history of type names,
 * while popups pile up on top and are closed separately. The fixture supplies one template per
 * screen name and resets the manager around each test, so every history starts empty. Tests open
 * screens by type, go back through Back or a simulated Escape key, and then read the current
 * state, the current popup and the type stack. Closed screens linger until a frame runs, so object
 * counts are taken only after stepping the engine.
 */
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "tests/framework/ScreenFixture.h"

namespace {

using Dorvek::GameManager;
using Dorvek::GameState;

// These types add nothing to GameState; what matters is the name, which has to equal that of a
// template written by the fixture.
struct State_A : GameState {};
struct State_B : GameState {};
struct State_C : GameState {};
struct Popup_P : GameState {};
struct Popup_Q : GameState {};
struct Popup_R : GameState {};
// The fixture writes no template of this name, so opening it must fail.
struct State_Missing : GameState {};
DORVEK_COMPONENT(State_A);
DORVEK_COMPONENT(State_B);
DORVEK_COMPONENT(State_C);
DORVEK_COMPONENT(Popup_P);
DORVEK_COMPONENT(Popup_Q);
DORVEK_COMPONENT(Popup_R);
DORVEK_COMPONENT(State_Missing);

class GameManagerTest : public dorvek::test::ScreenFixture {
  protected:
    // Gives an empty string when no state is open, so a comparison fails cleanly instead of
    // dereferencing null.
    std::string Current() {
        GameState* s = GameManager::CurrentState();
        return s ? s->GetNode().Name() : "";
    }
    // The handler has to run while the key is down. Releasing it afterwards lets the next call
    // count as a new press.
    void PressBack() {
        engine::Input::SetKey(engine::Key::Escape, true);
        GameManager::HandleBackKey();
        engine::Input::BeginFrame();
        engine::Input::SetKey(engine::Key::Escape, false);
    }
};

TEST_F(GameManagerTest, BackWalksTheHistoryWithFreshInstancesAndStopsAtTheFirst) {
    auto* a = GameManager::OpenState<State_A>(false);
    ASSERT_NE(a, nullptr);
    GameManager::OpenState<State_B>(false);
    GameManager::OpenState<State_C>(false);
    // The newest type comes first, and the current state is part of the history.
    EXPECT_EQ(GameManager::TypeStack(), (std::vector<std::string>{"State_C", "State_B", "State_A"}));
    std::vector<std::string> opened;
    // Subscribed after the three openings, so the list holds only what Back opens.
    GameManager::OnOpenState().Add([&](GameState* s) { opened.push_back(s->GetNode().Name()); });

    GameManager::Back(GameManager::CurrentState());
    EXPECT_EQ(Current(), "State_B");
    GameManager::Back(GameManager::CurrentState());
    EXPECT_EQ(Current(), "State_A");
    // Only the address is compared; the old instance is closed and must not be read through this
    // pointer.
    EXPECT_NE(GameManager::CurrentState(), a);  // a new A, never the old instance
    // State_A is the last history entry, so this call opens nothing and sends no event, which is
    // why two names are expected below.
    GameManager::Back(GameManager::CurrentState());
    EXPECT_EQ(Current(), "State_A");
    EXPECT_EQ(opened, (std::vector<std::string>{"State_B", "State_A"}));
    Frames(1);
    // Only the current state is left once the closed ones' (zero-length) hide animations end.
    EXPECT_EQ(engine::World::FindObjectsOfType<GameState>(true).size(), 1u);
}

TEST_F(GameManagerTest, OpeningTheSameStateTwiceKeepsOneHistoryEntry) {
    GameManager::OpenState<State_A>(false);
    GameManager::OpenState<State_A>(false);
    EXPECT_EQ(GameManager::TypeStack().size(), 1u);
    GameManager::Back(GameManager::CurrentState());
    EXPECT_EQ(Current(), "State_A");
    // Passing true drops the earlier history, so State_A is no longer reachable by Back.
    GameManager::OpenState<State_B>(true);
    EXPECT_EQ(GameManager::TypeStack(), (std::vector<std::string>{"State_B"}));
}

TEST_F(GameManagerTest, PopupsOutliveAStateChangeAndTheBackKeyClosesThemFirst) {
    GameManager::OpenState<State_A>(false);
    auto* p = GameManager::OpenPopup<Popup_P>();
    ASSERT_NE(p, nullptr);
    GameManager::OpenState<State_B>(false);
    EXPECT_EQ(GameManager::CurrentPopup(), p);
    std::vector<GameState*> backs;
    // The event carries the current state as it stands after the key was handled: State_B once the
    // popup is closed, then the new State_A.
    GameManager::OnBackButton().Add([&](GameState* s) { backs.push_back(s); });
    PressBack();
    EXPECT_EQ(GameManager::CurrentPopup(), nullptr);
    EXPECT_EQ(Current(), "State_B");
    PressBack();
    EXPECT_EQ(Current(), "State_A");
    // Both elements are indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(backs.size(), 2u);
    EXPECT_EQ(backs[0]->GetNode().Name(), "State_B");  // after the popup closed: the state
    EXPECT_EQ(backs[1], GameManager::CurrentState());
}

TEST_F(GameManagerTest, ClosePopupCountsWhatStaysOpen) {
    GameManager::OpenPopup<Popup_P>();
    GameManager::OpenPopup<Popup_Q>();
    auto* r = GameManager::OpenPopup<Popup_R>();
    EXPECT_EQ(GameManager::CurrentPopup(), r);
    // Passing false closes only the newest popup and returns how many remain: 3 - 1 = 2. Passing
    // true closes all of them, and with none open the answer is still 0.
    EXPECT_EQ(GameManager::ClosePopup(false), 2);
    EXPECT_EQ(GameManager::ClosePopup(true), 0);
    EXPECT_EQ(GameManager::ClosePopup(true), 0);
    // The cast picks the overload that takes a particular popup; for null it reports that nothing
    // was closed.
    EXPECT_FALSE(GameManager::ClosePopup(static_cast<GameState*>(nullptr)));
    // Back on something that is neither the current state nor an open popup is ignored.
    GameManager::OpenState<State_A>(false);
    Frames(1);
    // Added straight to a node, so the manager never opened it, although its type is a valid
    // state.
    auto* stranger = engine::Node::Create("stranger")->AddComponent<State_B>();
    GameManager::Back(stranger);
    EXPECT_EQ(Current(), "State_A");
}

TEST_F(GameManagerTest, PopupsDrawAboveTheOverlayCanvasesNewestOnTop) {
    // The room panel and the chat lines stay up on their own canvas at order 50; a modal popup must
    // cover them (and take the taps), and a popup opened over another covers that one.
    auto* p = GameManager::OpenPopup<Popup_P>();
    auto* q = GameManager::OpenPopup<Popup_Q>();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    auto* below = p->GetNode().GetComponent<engine::Canvas>();
    auto* above = q->GetNode().GetComponent<engine::Canvas>();
    ASSERT_NE(below, nullptr);
    ASSERT_NE(above, nullptr);
    EXPECT_TRUE(below->OverrideSorting());
    // Staying above 50 covers the overlay canvas, and the strict comparison below rules out a tie
    // between two popups.
    EXPECT_GT(below->SortingOrder(), 50);
    EXPECT_GT(above->SortingOrder(), below->SortingOrder());
}

TEST_F(GameManagerTest, AMissingTemplateIsLoggedAndChangesNothing) {
    std::vector<std::string> errors;
    // The callback writes to a local vector, so it has to be unsubscribed before this test
    // returns.
    auto sub = engine::Log::Subscribe([&](engine::LogLevel l, const std::string& m) {
        if (l == engine::LogLevel::Error) errors.push_back(m);
    });
    GameManager::OpenState<State_A>(false);
    GameState* before = GameManager::CurrentState();
    EXPECT_EQ(GameManager::OpenState<State_Missing>(false), nullptr);
    EXPECT_EQ(GameManager::OpenPopup<State_Missing>(), nullptr);
    engine::Log::Unsubscribe(sub);
    EXPECT_EQ(GameManager::CurrentState(), before);
    EXPECT_EQ(GameManager::TypeStack().size(), 1u);
    // The first message comes from OpenState and the second from OpenPopup, which words it
    // differently. Comparing the whole list also proves that no other error was logged.
    EXPECT_EQ(errors, (std::vector<std::string>{"GameManager could not find State_Missing",
                                                "game could not find State_Missing"}));
}

TEST_F(GameManagerTest, AThrowingOpenStateSubscriberDoesNotStopTheOpening) {
    // The throwing subscriber is added first, so the counter below only moves if the exception is
    // caught per subscriber and not around the whole event.
    GameManager::OnOpenState().Add([](GameState*) { throw std::runtime_error("subscriber"); });
    int later = 0;
    GameManager::OnOpenState().Add([&](GameState*) { ++later; });
    EXPECT_NE(GameManager::OpenState<State_A>(false), nullptr);
    EXPECT_EQ(later, 1);
}

}  // namespace
