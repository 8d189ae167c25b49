#pragma once
// What the minimap is drawn on: the playground's roads and competition areas, as thick segments
// (assets/Scenes/Playground/Minimap.json, written by the playground generator with the map itself).
// Each segment is one rounded image below the icons, placed around the local car one unit per metre
// and cut where it crosses the map's rim, so nothing is drawn outside the round map. It turns with
// the car as the icons do (UiMap::Turn).

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class RectTransform;
}

namespace game {

class UiMapGround : public engine::Component {
  public:
    struct Segment {
        glm::vec2 a{0.0f}, b{0.0f};  // world x, z
        float width = 1.0f;
        int colour = 0;
        bool round = true;  // half-circle ends past a and b; else square ends at them
    };
    struct Drawing {
        std::vector<glm::vec4> colours;
        std::vector<Segment> segments;
    };
    // The generator's drawing (read once); empty, with a logged error, when the asset is missing or torn.
    static const Drawing& Map();
    // The part of a..b (map units, centred on the car) inside a circle of `radius`, or nothing.
    static std::optional<std::pair<glm::vec2, glm::vec2>> Clip(glm::vec2 a, glm::vec2 b, float radius);
    // How many segments are drawn now (tests).
    int Shown() const { return shown_; }

    void OnStart() override;
    void OnUpdate() override;

  private:
    void Place(glm::vec2 origin, float heading);
    std::vector<engine::Handle<engine::RectTransform>> pieces_;
    std::optional<glm::vec3> placedAt_;  // x, z and heading of the last placement
    int shown_ = 0;
};

}  // namespace game
