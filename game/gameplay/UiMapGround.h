#pragma once
// What the minimap is drawn on: the playground's roads and competition areas, as round dots
// (assets/Scenes/Playground/Minimap.json, written by the playground generator with the map itself: a
// road is a row of overlapping dots as wide as it, an area a grid of them). Dots because the UI
// draws no turned rectangles: a round dot looks the same however the map turns. Each dot is one image
// below the icons, placed around the local car one unit per metre, turned with the car as the icons
// are (UiMap::Turn), and shown only while it lies wholly inside the map's rim.

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

namespace game {

class UiMapGround : public engine::Component {
  public:
    struct Dot {
        glm::vec2 at{0.0f};  // world x, z
        float diameter = 1.0f;
        int colour = 0;
    };
    struct Drawing {
        std::vector<glm::vec4> colours;
        std::vector<Dot> dots;
    };
    // The generator's drawing (read once); empty, with a logged error, when the asset is missing or torn.
    static const Drawing& Map();
    // Whether a dot of `diameter` at map offset `at` lies wholly inside the rim.
    static bool InsideRim(glm::vec2 at, float diameter);
    // How many dots are drawn now (tests).
    int Shown() const { return shown_; }

    void OnStart() override;
    void OnUpdate() override;

  private:
    void Place(glm::vec2 origin, float headingRadians);
    std::vector<engine::Handle<engine::RectTransform>> dots_;
    std::vector<engine::Handle<engine::Image>> images_;
    std::optional<glm::vec3> placedAt_;  // x, z and heading (radians) of the last placement
    int shown_ = 0;
};

}  // namespace game
