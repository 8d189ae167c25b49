/*
 * Sends screen and scene requests through replaceable function slots. A request runs the function
 * in its slot or, if the slot is empty, leaves a log line and returns, so callers need no check of
 * their own. The slots are static and shared by the whole process, and stay installed until
 * replaced or reset.
 */
#include "game/gameplay/PlayScenes.h"

#include "engine/core/Log.h"

namespace game {

std::function<void()> PlayScenes::openPlaying;
std::function<void()> PlayScenes::loadGarage;
std::function<void()> PlayScenes::unloadGarage;
std::function<void()> PlayScenes::loadPlayground;
std::function<void()> PlayScenes::unloadPlayground;
std::function<void(std::function<void(bool)>)> PlayScenes::openPause;
std::function<void()> PlayScenes::openMainMenu;

namespace {
void Run(const std::function<void()>& f, const char* what) {
    if (f) {
        f();
    } else {
        engine::Log::Info(std::string("[PlayInfo] ") + what);
    }
}
}  // namespace

void PlayScenes::OpenPlaying() {
    Run(openPlaying, "open the playing screen");
}
void PlayScenes::LoadGarage() {
    Run(loadGarage, "load the garage");
}
void PlayScenes::UnloadGarage() {
    Run(unloadGarage, "unload the garage");
}
void PlayScenes::LoadPlayground() {
    Run(loadPlayground, "load the playground");
}
void PlayScenes::UnloadPlayground() {
    Run(unloadPlayground, "unload the playground");
}
void PlayScenes::OpenMainMenu() {
    Run(openMainMenu, "open the main menu");
}

void PlayScenes::OpenPause(std::function<void(bool)> onClose) {
    if (openPause) {
        openPause(std::move(onClose));
    } else {
        // Nothing keeps onClose on this path, so it is not run and the caller gets no answer.
        engine::Log::Info("[PlayInfo] open the pause screen");
    }
}

void PlayScenes::ResetForTests() {
    // Assigning null empties a slot; openPause has a different type and cannot join the chain.
    openPlaying = loadGarage = unloadGarage = loadPlayground = unloadPlayground = openMainMenu = nullptr;
    openPause = nullptr;
}

}  // namespace game
