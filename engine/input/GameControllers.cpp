/*
 * Merges the attached controllers into one virtual pad. Poll starts SDL's controller subsystem on
 * its first call, refreshes the list of open handles, then reduces each axis and button over that
 * list to one value for Input. The list sits in a single function-local Pads object that Poll,
 * Shutdown and Count share. It owns the handles: they enter it when opened and are closed as they
 * leave it.
 */
#include "engine/input/GameControllers.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

// tried makes the SDL start a one-time attempt, so a failure is logged once and not every frame.
// backHeld is the back state last sent to Input.
struct Pads {
    bool tried = false;
    bool available = false;
    std::vector<SDL_GameController*> open;
    bool backHeld = false;
};
Pads& P() {
    static Pads p;
    return p;
}

// Stick rest positions are never exactly 0; small deflections read as none.
constexpr float kDeadZone = 0.15f;

// Raw values run from -32768, which gives slightly less than -1 and needs the clamp. Nothing is
// rescaled past the dead zone: raw 4915 reads 0, raw 4916 about 0.15.
float Axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    const float v = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
    return std::abs(v) < kDeadZone ? 0.0f : std::clamp(v, -1.0f, 1.0f);
}

// Compares instance ids, since a device index can shift when another device is pulled while the
// instance id stays with the connection.
bool IsOpen(SDL_JoystickID id) {
    for (SDL_GameController* pad : P().open)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return true;
    return false;
}

void OpenAndClose() {
    Pads& p = P();
    // The predicate closes the handle itself, because erasing the pointer alone would leak it.
    std::erase_if(p.open, [](SDL_GameController* pad) {
        if (SDL_GameControllerGetAttached(pad)) return false;
        Log::Info("[Input] Game controller disconnected");
        SDL_GameControllerClose(pad);
        return true;
    });
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (!SDL_IsGameController(i) || IsOpen(SDL_JoystickGetDeviceInstanceID(i))) continue;
        if (SDL_GameController* pad = SDL_GameControllerOpen(i)) {
            const char* name = SDL_GameControllerName(pad);
            Log::Info(std::string("[Input] Game controller connected: ") + (name ? name : "unnamed"));
            p.open.push_back(pad);
        }
    }
}

}  // namespace

void GameControllers::Poll() {
    Pads& p = P();
    if (!p.tried) {
        p.tried = true;
        p.available = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!p.available)
            Log::Warning(std::string("[Input] Game controllers are unavailable: ") + SDL_GetError());
    }
    if (!p.available) return;
    OpenAndClose();
    // With no pads this also zeroes the axes and buttons in Input, so the early return below need
    // not write them.
    Input::SetGamepadConnected(!p.open.empty());
    if (p.open.empty()) return;

    struct AxisMap {
        GamepadAxis axis;
        SDL_GameControllerAxis sdl;
        float sign;  // SDL's sticks grow downwards; ours grow up
    };
    static constexpr AxisMap kAxes[] = {
        {GamepadAxis::LeftX, SDL_CONTROLLER_AXIS_LEFTX, 1.0f},
        {GamepadAxis::LeftY, SDL_CONTROLLER_AXIS_LEFTY, -1.0f},
        {GamepadAxis::RightX, SDL_CONTROLLER_AXIS_RIGHTX, 1.0f},
        {GamepadAxis::RightY, SDL_CONTROLLER_AXIS_RIGHTY, -1.0f},
        {GamepadAxis::TriggerLeft, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f},
        {GamepadAxis::TriggerRight, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f},
    };
    for (const AxisMap& a : kAxes) {
        // The larger magnitude wins whatever its sign: 0.3 on one pad and -0.8 on another give
        // -0.8.
        float strongest = 0.0f;
        for (SDL_GameController* pad : p.open) {
            const float v = a.sign * Axis(pad, a.sdl);
            if (std::abs(v) > std::abs(strongest)) strongest = v;
        }
        Input::SetGamepadAxis(a.axis, strongest);
    }
    struct ButtonMap {
        GamepadButton button;
        SDL_GameControllerButton sdl;
    };
    static constexpr ButtonMap kButtons[] = {
        {GamepadButton::A, SDL_CONTROLLER_BUTTON_A},
        {GamepadButton::B, SDL_CONTROLLER_BUTTON_B},
        {GamepadButton::X, SDL_CONTROLLER_BUTTON_X},
        {GamepadButton::Y, SDL_CONTROLLER_BUTTON_Y},
        {GamepadButton::Back, SDL_CONTROLLER_BUTTON_BACK},
        {GamepadButton::Start, SDL_CONTROLLER_BUTTON_START},
        {GamepadButton::LeftShoulder, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
        {GamepadButton::RightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {GamepadButton::DpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
        {GamepadButton::DpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {GamepadButton::DpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {GamepadButton::DpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    };
    for (const ButtonMap& b : kButtons) {
        bool down = false;
        for (SDL_GameController* pad : p.open) down = down || SDL_GameControllerGetButton(pad, b.sdl) != 0;
        Input::SetGamepadButton(b.button, down);
    }
    // Reads the merged buttons written by the loop above, so it has to come after it.
    const bool back =
        Input::GetGamepadButton(GamepadButton::B) || Input::GetGamepadButton(GamepadButton::Start);
    // Writing only on a change leaves alone a Back press from another source, which a false sent
    // every frame would release.
    if (back != p.backHeld) Input::SetKey(Key::Back, back);
    p.backHeld = back;
}

void GameControllers::Shutdown() {
    for (SDL_GameController* pad : P().open) SDL_GameControllerClose(pad);
    P().open.clear();
    Input::SetGamepadConnected(false);
}

int GameControllers::Count() {
    return static_cast<int>(P().open.size());
}

}  // namespace engine
