#pragma once
// A showroom stage: a floor, a key light and a camera that looks at a car from a fixed three-quarter
// front angle, framed to the car's size. The `car show` console command, the showroom screenshots and
// the contact sheet of the line-up use it.

#include <glm/glm.hpp>
#include <memory>

#include "game/records/CarModel.h"

namespace engine {
class Camera;
class Node;
}  // namespace engine

namespace game {

class Car;

class CarShowroom {
  public:
    struct Stage {
        std::shared_ptr<engine::Node> root;  // owns the floor, light, camera and car
        engine::Camera* camera = nullptr;
        Car* car = nullptr;
    };
    // Builds the stage at `place` with car `model` on it, parked (no driving, no driver figure).
    static Stage Build(const CarModel& model, glm::vec3 place = glm::vec3(0.0f));
    // Puts a new car on an existing stage, replacing the old one, and frames it.
    static Car* Show(Stage& stage, const CarModel& model);
    // Frames the stage's car from `direction` (from the car towards the camera; the showroom's own
    // angle by default).
    static void Frame(Stage& stage, glm::vec3 direction = ThreeQuarter());
    static glm::vec3 ThreeQuarter() { return glm::normalize(glm::vec3(-0.62f, 0.3f, 0.72f)); }
};

}  // namespace game
