#pragma once
// GameManager: the screen stack. One current state, a back-key history of state types (index 0 is the
// most recent) and a stack of popups over the state (index 0 is the top). States and popups are created
// by class name from their templates under StatesPath; the instance carries the template's name.
// Opening a state replaces the current one, which plays its hide animation and is destroyed after it;
// going back always creates a fresh instance. Main thread only.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Canvas;
class Template;
}  // namespace engine

namespace Dorvek {

class GameManager : public engine::Component {
  public:
    template <typename T>
    static T* OpenState(bool resetStack) {
        return dynamic_cast<T*>(OpenState(engine::ComponentRegistry::NameOf<T>(), resetStack));
    }
    template <typename T>
    static T* OpenPopup() {
        return dynamic_cast<T*>(OpenPopup(engine::ComponentRegistry::NameOf<T>()));
    }
    template <typename T>
    static T* OpenPopup(const engine::Template* tmpl) {
        return dynamic_cast<T*>(OpenPopupFrom(tmpl, engine::ComponentRegistry::NameOf<T>()));
    }
    // By class name (the registered component type of the state).
    static GameState* OpenState(const std::string& className, bool resetStack);
    static GameState* OpenPopup(const std::string& className);
    static GameState* OpenPopupFrom(const engine::Template* tmpl, const std::string& className);

    static bool ClosePopup(GameState* popup);
    // Closes the top popup, or all with closeAll; returns how many stay open.
    static int ClosePopup(bool closeAll);
    static void Back(GameState* gameState);

    static GameState* CurrentState();
    static GameState* CurrentPopup();
    static const std::vector<engine::Handle<GameState>>& Popups();
    static const std::vector<std::string>& TypeStack();
    static bool IsEmpty();
    static const std::string& StatesPath();
    static void SetStatesPath(const std::string& path);
    static engine::Canvas* Canvas();
    static void SetCanvas(engine::Canvas* canvas);
    static engine::Event<GameState*>& OnBackButton();
    static engine::Event<GameState*>& OnOpenState();

    // Reads the back key once a frame, after all other per-frame work.
    static void HandleBackKey();
    static void ResetForTests();

    void OnCreate() override;
    void OnDestroy() override;

  private:
    static void RaiseAboveOverlays(engine::Node& popup);
    engine::EventToken backKeyToken_ = 0;
};

}  // namespace Dorvek
