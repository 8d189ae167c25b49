#pragma once
// UiParticleBurst: a handful of glowing dots that burst from this widget and fly to an end point,
// fading as they arrive — the upgrade screen's "level bought" effect. The dots are children of this
// node, made when a burst plays and destroyed when it ends. The effect detail of the graphics settings
// thins the dots (GraphicsSettings::EffectShare).

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/Handle.h"
#include "framework/Base.h"

namespace engine {
class Node;
}

namespace game {

class UiParticleBurst : public Dorvek::Base {
  public:
    int count = 14;
    float duration = 0.8f;  // seconds of real time
    float size = 18.0f;     // canvas units
    float spread = 90.0f;   // how far the dots scatter before they turn towards the end point
    glm::vec4 color{1.0f, 0.82f, 0.3f, 1.0f};

    // Plays a burst from this widget's centre to `endPoint` (canvas units from that centre).
    void Play(glm::vec2 endPoint);
    // Dots still in flight.
    std::size_t Active() const { return dots_.size(); }

    void OnUpdate() override;
    // "count", "duration", "size", "spread", "color".
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    struct Dot {
        engine::Handle<engine::Node> node;
        glm::vec2 scatter{0.0f};
        float delay = 0.0f;
    };
    std::vector<Dot> dots_;
    glm::vec2 end_{0.0f};
    float time_ = 0.0f;
};

}  // namespace game
