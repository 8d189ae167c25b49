#pragma once
// The minimap: the local car at the centre, the map turning with its heading, an icon per player with a
// car (green for the local one, yellow for the others) and the running mission's place. Icons of things
// further than the map's rim stick to the rim, pointing the way. The roads and areas under them are
// UiMapGround's.

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Image;
class Node;
class RectTransform;
}  // namespace engine

namespace game {

class UiMap : public engine::Component {
  public:
    static constexpr float Rim = 135.0f;  // map units (one per metre)

    engine::Handle<engine::RectTransform> players;
    std::vector<engine::Handle<engine::Image>> playerIcons;  // by realtime player id
    engine::Handle<engine::Image> missionIndicator;

    // A node's heading: radians from world +z towards +x.
    static float HeadingRadiansOf(const engine::Node& node);
    // World offset `d` (x, z) on a map turned for a car heading `headingRadians`: the car's ahead is up.
    static glm::vec2 Turn(glm::vec2 d, float headingRadians);
    // An object's place on the map seen from `origin` (world x, z) by a car heading `headingRadians`: one
    // unit per metre, clamped to the rim. (The map turns in code: a UI parent's rotation does not
    // move its children.)
    static glm::vec2 Offset(glm::vec2 origin, glm::vec2 object, float headingRadians = 0.0f);
    // Puts `icon` where `object` is, turned by its heading relative to the car's.
    static void PlaceIcon(engine::RectTransform& icon, glm::vec2 origin, float headingRadians,
                          const engine::Node& object);

    void OnStart() override;
    void OnUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> EverySecond();
    void RefreshVisibility();
};

}  // namespace game
