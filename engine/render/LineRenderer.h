#pragma once
// engine::LineRenderer: a polyline drawn as a ribbon of `width` metres, coloured from startColor to
// endColor along its length: facing the camera (aiming lines, trails) or lying flat, its width across
// the world's up axis (skid marks on the road).

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class LineRenderer : public Component {
  public:
    std::vector<glm::vec3> positions;
    bool useWorldSpace = true;  // else positions are in the node's local space
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f};
    bool loop = false;
    bool flat = false;  // lie on the ground instead of turning to the camera

    void SetPositions(std::vector<glm::vec3> p) { positions = std::move(p); }
    std::size_t PositionCount() const { return positions.size(); }
    // The points in world space.
    std::vector<glm::vec3> WorldPositions() const;
    // The same into `out` (cleared first), so a caller that keeps the vector allocates nothing per frame.
    void WorldPositions(std::vector<glm::vec3>& out) const;

    static const std::vector<LineRenderer*>& All();
    void OnEnable() override;
    void OnDisable() override;
    // "positions" [[x,y,z],...], "width" or "startWidth"/"endWidth", "color" or "startColor"/"endColor",
    // "useWorldSpace", "loop", "flat".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

}  // namespace engine
