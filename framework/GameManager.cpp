/*
 * Opens and closes UI screens and popups built from templates, and remembers the way back. One
 * screen is current; popups sit in a newest-first stack of handles; the type stack holds only
 * class names, so a screen is built anew when Back returns to it. Opening loads the template,
 * instantiates it, records its handle and attaches it to the canvas before raising the open event,
 * so subscribers already find the new state recorded. The static methods share one function-local
 * object, while a component instance only connects the back key to the frame loop.
 */
#include "framework/GameManager.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "framework/UiLink.h"

namespace Dorvek {
namespace {

struct StackState {
    std::vector<std::string> typeStack;
    std::vector<engine::Handle<GameState>> stateStack;
    engine::Handle<GameState> current;
    std::string statesPath = "States/";
    engine::Handle<engine::Canvas> canvas;
    engine::Event<GameState*> onBackButton;
    engine::Event<GameState*> onOpenState;
    StackState() {
        // Both events start with one empty subscriber, so raising them never lacks one.
        onBackButton.Add([](GameState*) {});
        onOpenState.Add([](GameState*) {});
    }
};
StackState& S() {
    static StackState s;
    return s;
}

// Drops popups whose objects are gone (destroyed by other means than ClosePopup).
void Prune() {
    std::erase_if(S().stateStack, [](const engine::Handle<GameState>& h) { return !h; });
}

GameState* Instantiate(const engine::Template& tmpl, const std::string& className) {
    auto node = engine::Instantiate(tmpl);
    if (!node) return nullptr;
    node->SetName(tmpl.Name());
    GameState* state = nullptr;
    if (!className.empty()) {
        // Among several state components the one whose type name matches className is taken; with
        // no match, or an empty name, it is whichever GetComponent gives.
        for (auto* s : node->GetComponents<GameState>())
            if (s->TypeName() == className) state = s;
    }
    if (state == nullptr) state = node->GetComponent<GameState>();
    if (state == nullptr) {
        engine::Log::Error("[GameManager] template " + tmpl.Path() + " has no state component");
        engine::Destroy(node.get());
        return nullptr;
    }
    return state;
}

// A PreClose that throws is logged and counts as a delay of 0, so the node is still destroyed; a
// returned 0.3 puts the destruction off by that long.
void CloseNow(GameState* state) {
    float delay = 0.0f;
    try {
        delay = state->PreClose();
    } catch (...) {
        engine::Log::CurrentException("[GameManager] PreClose failed");
    }
    engine::Destroy(&state->GetNode(), delay);
}

std::shared_ptr<const engine::Template> LoadTemplate(const std::string& className) {
    if (className.empty()) return nullptr;
    return engine::Template::Load(S().statesPath + className);
}

GameState* CreateCurrent(const engine::Template& tmpl, const std::string& className) {
    GameState* state = Instantiate(tmpl, className);
    if (state == nullptr) return nullptr;
    S().current = engine::HandleOf(state);
    UiLink::AttachToCanvas(state->GetNode());
    S().onOpenState.Invoke(state, "[GameManager] OnOpenState");
    return state;
}

GameState* TopOrCurrent() {
    Prune();
    if (!S().stateStack.empty()) return S().stateStack.front().Get();
    return S().current.Get();
}

}  // namespace

DORVEK_COMPONENT(GameManager);

GameState* GameManager::OpenState(const std::string& className, bool resetStack) {
    // Loaded before anything is closed, so an unknown name leaves the open screen and the history
    // as they were.
    auto tmpl = LoadTemplate(className);
    if (!tmpl) {
        engine::Log::Error("GameManager could not find " + className);
        return nullptr;
    }
    if (GameState* old = S().current.Get()) CloseNow(old);
    S().current.Reset();
    auto& types = S().typeStack;
    if (resetStack) types.clear();
    // Reopening the screen at the front adds no second entry, so Back does not lead to the same
    // screen: opening Garage on {Garage, Menu} leaves the list unchanged.
    if (types.empty() || types.front() != className) types.insert(types.begin(), className);
    return CreateCurrent(*tmpl, className);
}

GameState* GameManager::OpenPopup(const std::string& className) {
    auto tmpl = LoadTemplate(className);
    if (!tmpl) {
        engine::Log::Error("game could not find " + className);
        return nullptr;
    }
    return OpenPopupFrom(tmpl.get(), className);
}

namespace {
// Overlays that stay up across screens (the room panel, chat lines) draw on their own canvases above
// the screens; a popup is modal, so it draws on a layer of its own above them, the newest on top.
// Popups that bring their own canvas (the loading popup) keep their order.
constexpr int kPopupSortingOrder = 60;
}  // namespace

void GameManager::RaiseAboveOverlays(engine::Node& popup) {
    if (popup.GetComponent<engine::Canvas>() != nullptr) return;
    auto* canvas = popup.AddComponent<engine::Canvas>();
    canvas->SetOverrideSorting(true);
    // The popup is already in the stack here, so the first one gets 61 and one opened over it 62.
    canvas->SetSortingOrder(kPopupSortingOrder + static_cast<int>(S().stateStack.size()));
}

GameState* GameManager::OpenPopupFrom(const engine::Template* tmpl, const std::string& className) {
    if (tmpl == nullptr) return nullptr;
    GameState* popup = Instantiate(*tmpl, className);
    if (popup == nullptr) return nullptr;
    Prune();
    S().stateStack.insert(S().stateStack.begin(), engine::HandleOf(popup));
    // Unloading unreferenced assets is the engine's business; our caches hold only parsed templates.
    UiLink::AttachToCanvas(popup->GetNode());
    RaiseAboveOverlays(popup->GetNode());
    S().onOpenState.Invoke(popup, "[GameManager] OnOpenState");
    return popup;
}

bool GameManager::ClosePopup(GameState* popup) {
    if (popup == nullptr) return false;
    auto& stack = S().stateStack;
    auto it = std::find_if(stack.begin(), stack.end(),
                           [popup](const engine::Handle<GameState>& h) { return h.Get() == popup; });
    if (it == stack.end()) return false;
    // Removed from the stack before PreClose runs, so a PreClose that calls ClosePopup on the same
    // popup gets false instead of closing it twice.
    stack.erase(it);
    CloseNow(popup);
    return true;
}

// Closes the newest popup, or with closeAll every one, and returns how many remain: of three
// popups, 2 or 0.
int GameManager::ClosePopup(bool closeAll) {
    Prune();
    if (S().stateStack.empty()) return 0;
    do {
        ClosePopup(S().stateStack.front().Get());
        // Keeps a live popup at the front: a dead handle would give null, ClosePopup would remove
        // nothing, and closeAll would never end.
        Prune();
    } while (closeAll && !S().stateStack.empty());
    return static_cast<int>(S().stateStack.size());
}

// A popup is closed on its own, and the current screen steps back in the history; another state,
// such as a popup already closed, is ignored without an event.
void GameManager::Back(GameState* gameState) {
    if (ClosePopup(gameState)) {
        S().onBackButton.Invoke(TopOrCurrent(), "[GameManager] OnBackButton");
        return;
    }
    if (gameState == nullptr || gameState != S().current.Get()) return;
    auto& types = S().typeStack;
    // With {Garage, Menu} the Garage entry goes and Menu is built; a lone entry is the root, which
    // stays open while the event is still raised.
    if (types.size() > 1) {
        types.erase(types.begin());
        const std::string className = types.front();
        auto tmpl = LoadTemplate(className);
        if (!tmpl) {
            engine::Log::Error("GameManager could not find " + className);
        } else {
            CloseNow(gameState);
            S().current.Reset();
            CreateCurrent(*tmpl, className);
        }
    }
    S().onBackButton.Invoke(TopOrCurrent(), "[GameManager] OnBackButton");
}

GameState* GameManager::CurrentState() {
    return S().current.Get();
}
GameState* GameManager::CurrentPopup() {
    Prune();
    return S().stateStack.empty() ? nullptr : S().stateStack.front().Get();
}
const std::vector<engine::Handle<GameState>>& GameManager::Popups() {
    Prune();
    return S().stateStack;
}
const std::vector<std::string>& GameManager::TypeStack() {
    return S().typeStack;
}
bool GameManager::IsEmpty() {
    return !S().current && CurrentPopup() == nullptr && S().typeStack.empty();
}
const std::string& GameManager::StatesPath() {
    return S().statesPath;
}
void GameManager::SetStatesPath(const std::string& path) {
    S().statesPath = path;
}
engine::Canvas* GameManager::Canvas() {
    return S().canvas.Get();
}
void GameManager::SetCanvas(engine::Canvas* canvas) {
    S().canvas = engine::HandleOf(canvas);
}
engine::Event<GameState*>& GameManager::OnBackButton() {
    return S().onBackButton;
}
engine::Event<GameState*>& GameManager::OnOpenState() {
    return S().onOpenState;
}

void GameManager::HandleBackKey() {
    if (!engine::Input::BackPressed()) return;
    // One press reaches one receiver: while a popup is open, the screen under it does not get the
    // key.
    if (GameState* popup = CurrentPopup()) {
        popup->Back();
    } else if (GameState* state = CurrentState()) {
        state->Back();
    }
}

// Drops the handles without destroying their nodes, and gives both events their empty subscriber
// back after Clear, as the constructor does.
void GameManager::ResetForTests() {
    S().typeStack.clear();
    S().stateStack.clear();
    S().current.Reset();
    S().statesPath = "States/";
    S().canvas.Reset();
    S().onBackButton.Clear();
    S().onOpenState.Clear();
    S().onBackButton.Add([](GameState*) {});
    S().onOpenState.Add([](GameState*) {});
}

void GameManager::OnCreate() {
    // After every late-frame callback: the back key sees the frame's final state.
    backKeyToken_ = engine::Engine::OnBeforeRender().Add([] { GameManager::HandleBackKey(); });
}

// Without this the callback would stay registered, and a GameManager created later would add
// another, so one press would be handled twice.
void GameManager::OnDestroy() {
    engine::Engine::OnBeforeRender().Remove(backKeyToken_);
}

}  // namespace Dorvek
