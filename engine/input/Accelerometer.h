#pragma once
// The device's accelerometer through SDL's sensor API (phones), or else the motion sensor of a
// connected game controller: once a frame its reading is turned into the axes of the screen as the
// display is rotated and written to engine::Input::SetAcceleration. The desktop platform calls Poll
// after the game controllers; without a sensor the reading stays absent.

#include <glm/glm.hpp>

namespace engine {

class Accelerometer {
  public:
    enum class Rotation { Portrait = 0, Landscape = 1, PortraitFlipped = 2, LandscapeFlipped = 3 };

    static void Poll();
    static void Shutdown();
    // A reading in the device's natural axes (x right, y up in its upright position) seen on a screen
    // the system rotated by `rotation` (Landscape: the device's top points to the left).
    static glm::vec3 ToScreenAxes(glm::vec3 device, Rotation rotation);
};

}  // namespace engine
