/*
 * Feeds one accelerometer reading per poll to Input, taken from the device's own sensor or, if
 * none was opened, from a game controller. The first Poll starts the sensor subsystem and looks
 * for a device; the outcome is kept in Sensors until Shutdown. Device readings are turned to match
 * the display, while controller readings pass through unrotated.
 */
#include "engine/input/Accelerometer.h"

#include <SDL.h>

#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

struct Sensors {
    bool tried = false;
    bool available = false;
    SDL_Sensor* sensor = nullptr;
};
Sensors& S() {
    static Sensors s;
    return s;
}

// Takes the first accelerometer that opens; one that fails is logged and the search goes on.
void OpenDeviceSensor(Sensors& s) {
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
        s.sensor = SDL_SensorOpen(i);
        if (s.sensor) {
            const char* name = SDL_SensorGetName(s.sensor);
            Log::Info(std::string("[Input] Accelerometer: ") + (name ? name : "unnamed"));
            return;
        }
        Log::Warning(std::string("[Input] Cannot open the accelerometer: ") + SDL_GetError());
    }
}

// A pad the game controllers have opened, with its motion sensor switched on.
std::optional<glm::vec3> ControllerReading() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        // Looks up a pad that is already open and gives null otherwise; the handle is not opened
        // here, so it is not closed here either.
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (!pad || !SDL_GameControllerHasSensor(pad, SDL_SENSOR_ACCEL)) continue;
        if (!SDL_GameControllerIsSensorEnabled(pad, SDL_SENSOR_ACCEL))
            SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL, SDL_TRUE);
        float v[3] = {};
        // A pad is held flat in front of the player: its y axis points up out of its face, its z
        // axis towards the player; steering turns it about z like the screen of a phone.
        if (SDL_GameControllerGetSensorData(pad, SDL_SENSOR_ACCEL, v, 3) == 0)
            return glm::vec3(v[0], v[1], v[2]);
    }
    return std::nullopt;
}

// An unknown orientation counts as Portrait, which leaves the reading unrotated.
Accelerometer::Rotation DisplayRotation() {
    switch (SDL_GetDisplayOrientation(0)) {
        case SDL_ORIENTATION_LANDSCAPE:
            return Accelerometer::Rotation::Landscape;
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
            return Accelerometer::Rotation::LandscapeFlipped;
        case SDL_ORIENTATION_PORTRAIT_FLIPPED:
            return Accelerometer::Rotation::PortraitFlipped;
        default:
            return Accelerometer::Rotation::Portrait;
    }
}

}  // namespace

// Turns the reading about the z axis in quarter or half turns, so z never changes. In Landscape a
// device reading of (9.8, 0, 0) becomes (0, 9.8, 0): the pull along the device's x axis lies along
// the screen's y axis.
glm::vec3 Accelerometer::ToScreenAxes(glm::vec3 d, Rotation rotation) {
    switch (rotation) {
        case Rotation::Landscape:  // the device's top is on the screen's left
            return {-d.y, d.x, d.z};
        case Rotation::LandscapeFlipped:
            return {d.y, -d.x, d.z};
        case Rotation::PortraitFlipped:
            return {-d.x, -d.y, d.z};
        case Rotation::Portrait:
            break;
    }
    return d;
}

void Accelerometer::Poll() {
    Sensors& s = S();
    if (!s.tried) {
        // Set before the attempt, so a failure is logged once instead of in every poll.
        s.tried = true;
        s.available = SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;
        if (!s.available) Log::Warning(std::string("[Input] Sensors are unavailable: ") + SDL_GetError());
        if (s.available) OpenDeviceSensor(s);
    }
    // Stays empty when no source delivers data, and Input is still told so. If an opened device
    // sensor fails to read, controllers are not tried in its place.
    std::optional<glm::vec3> reading;
    if (s.sensor) {
        SDL_SensorUpdate();
        float v[3] = {};
        if (SDL_SensorGetData(s.sensor, v, 3) == 0)
            reading = ToScreenAxes({v[0], v[1], v[2]}, DisplayRotation());
    } else {
        reading = ControllerReading();
    }
    Input::SetAcceleration(reading);
}

void Accelerometer::Shutdown() {
    Sensors& s = S();
    // The sensor is closed before its subsystem is shut down, and the subsystem is quit only if
    // Poll started it successfully. Resetting the state lets a later Poll start over.
    if (s.sensor) SDL_SensorClose(s.sensor);
    s.sensor = nullptr;
    if (s.available) SDL_QuitSubSystem(SDL_INIT_SENSOR);
    s = Sensors{};
}

}  // namespace engine
