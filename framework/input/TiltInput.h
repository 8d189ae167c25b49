#pragma once
// TiltInput: where tilt steering reads the device's tilt. Normally the accelerometer
// (engine::Input::Acceleration); a desktop has none, so the console's `tilt DEGREES` stands in for
// it (a reading of the device turned that far clockwise) until `tilt off`.

#include <glm/glm.hpp>
#include <optional>

namespace Dorvek {

class TiltInput {
  public:
    // This frame's reading in screen axes, or nullopt when there is nothing to read.
    static std::optional<glm::vec3> Reading();
    static bool HasSensor();
    static void SetConsoleRoll(std::optional<float> degrees);
};

}  // namespace Dorvek
