#pragma once
// The screen and scene changes a play session asks for. The screens, the garage and the playground
// install these when they exist; until then (tools, tests) each request is only logged.

#include <functional>

namespace game {

struct PlayScenes {
    static std::function<void()> openPlaying;  // the playing screen
    static std::function<void()> loadGarage;
    static std::function<void()> unloadGarage;
    static std::function<void()> loadPlayground;
    static std::function<void()> unloadPlayground;
    // The pause screen; `onClose(goHome)` runs when it closes.
    static std::function<void(std::function<void(bool goHome)> onClose)> openPause;
    // The main menu with the screen history cleared.
    static std::function<void()> openMainMenu;

    // Each runs its function, or logs the request when none is installed.
    static void OpenPlaying();
    static void LoadGarage();
    static void UnloadGarage();
    static void LoadPlayground();
    static void UnloadPlayground();
    static void OpenPause(std::function<void(bool goHome)> onClose);
    static void OpenMainMenu();

    static void ResetForTests();
};

}  // namespace game
