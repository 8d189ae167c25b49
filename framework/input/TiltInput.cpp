/*
 * Supplies the tilt reading; a roll set from the console takes precedence over the accelerometer.
 */
#include "framework/input/TiltInput.h"

#include <cmath>

#include "engine/input/Input.h"

namespace Dorvek {

namespace {
std::optional<float> s_consoleRoll;
}

std::optional<glm::vec3> TiltInput::Reading() {
    if (s_consoleRoll) {
        const float r = glm::radians(*s_consoleRoll);
        // The inverse of TiltFilter::RollDegrees: 30 degrees gives x = -0.5 g and y = 0.87 g,
        // which reads back as 30.
        return glm::vec3(-std::sin(r), std::cos(r), 0.0f) * 9.80665f;
    }
    return engine::Input::Acceleration();
}

bool TiltInput::HasSensor() {
    return engine::Input::Acceleration().has_value();
}

void TiltInput::SetConsoleRoll(std::optional<float> degrees) {
    s_consoleRoll = degrees;
}

}  // namespace Dorvek
