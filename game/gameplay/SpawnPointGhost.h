#pragma once
// A car just put at a start or reset passes through the other cars for a moment and is drawn
// see-through meanwhile, so a car that lands on another (a late spawn, a reset into a crowd) never
// launches or flips either of them. The car's body goes on the "Ghost" layer, which ignores cars and
// their loose parts but keeps the road, walls, balls and triggers; its renderers draw with
// alpha-blended copies of their materials. Both are put back when the time is up, held while the
// car still stands inside another (up to kMaxSeconds), and when the component goes.

#include <memory>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Material;
class MeshRenderer;
class Node;
}  // namespace engine

namespace game {

class SpawnPointGhost : public engine::Component {
  public:
    static constexpr float kSeconds = 1.5f;
    static constexpr float kMaxSeconds = 4.0f;
    static constexpr float kAlpha = 0.4f;
    // Centres closer than this (horizontally) count as one car standing inside another.
    static constexpr float kOverlapMetres = 3.0f;

    // Makes the car whose body is on `car` a ghost for kSeconds (restarted when it is one already).
    static void Start(engine::Node& car);
    static bool IsGhost(const engine::Node& car);
    // The layer the ghosts are on; the first call sets which layers it ignores.
    static int Layer();

    void OnFixedUpdate() override;
    void OnDestroy() override;

  private:
    void Begin();
    void End();
    bool InsideAnother() const;

    float left_ = kSeconds;
    float total_ = 0.0f;
    int layer_ = 0;
    bool on_ = false;
    struct Drawn {
        engine::MeshRenderer* renderer;
        std::vector<std::shared_ptr<engine::Material>> materials;
    };
    std::vector<Drawn> drawn_;
};

}  // namespace game
