#pragma once
// The way to the running competition, on the playing screen: an arrow that points from the car's
// heading at the competition's place (one of eight arrow glyphs: the UI draws nothing turned) and how
// far it is, shown for as long as the player is away from it (more
// than kNearMetres off and outside its start) and the mission banner above it has nothing to say.

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Text;
}
namespace Dorvek::Localization {
class LocalText;
}

namespace game {

class UiPlayingMissionTitle;

class MissionIndicatorGuide : public engine::Component {
  public:
    static constexpr float kNearMetres = 60.0f;

    engine::Handle<engine::Text> arrow;
    engine::Handle<Dorvek::Localization::LocalText> distance;
    engine::Handle<engine::Node> panel;  // shown and hidden as a whole
    engine::Handle<UiPlayingMissionTitle> banner;

    // The arrow's turn (degrees, counter-clockwise on screen) for a car at `car` heading `forward`
    // (world x, z) to point at `place`: 0 straight ahead, negative to the right.
    static float ArrowDegrees(glm::vec2 car, glm::vec2 forward, glm::vec2 place);
    // The arrow glyph nearest that turn (UTF-8).
    static const char* ArrowGlyph(float degrees);
    bool Shown() const;

    void OnUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    int shownMetres_ = -1;
};

}  // namespace game
