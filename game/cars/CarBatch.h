#pragma once
// Draws a car's fixed parts in as few calls as a phone can afford. Every renderer that does not move
// against the car (body, attached panels, trim, driver) is merged into one mesh in the car's space with
// one submesh per material, so a car's paint is one draw and its trim another; the lamps get a second,
// small merged mesh, because they switch on and off often and only that small mesh is refreshed. The
// merged renderers keep their materials (painting still works through them) but hand their mesh to the
// batch. Wheels stay separate (they spin and steer; the renderer instances equal wheels), and so do the
// glass (see-through, drawn after the opaque parts) and the blob shadow. A panel that comes loose
// leaves the batch and draws itself again. The sun's shadow map gets a coarse stand-in instead of the
// detailed parts: the fixed parts and the wheels at rest, merged on a grid of kShadowCell metres (about
// an eighth of the triangles), drawn only into the shadow map.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Material;
class MeshRenderer;
}  // namespace engine

namespace game {

class CarBatch : public engine::Component {
  public:
    // How many renderers the batch draws for (0 before its first frame).
    std::size_t SourceCount() const { return sources_.size(); }
    // The merged renderers: fixed parts and lamps (nullptr before the first frame).
    engine::MeshRenderer* FixedRenderer() const;
    engine::MeshRenderer* LampRenderer() const;
    engine::MeshRenderer* ShadowRenderer() const;
    static constexpr float kShadowCell = 0.27f;

    // Gathers the parts again (done by itself when the car reports changed parts).
    void Rebuild();

    void OnLateUpdate() override;
    void OnDestroy() override;

  private:
    struct Source {
        engine::Handle<engine::MeshRenderer> renderer;
        std::shared_ptr<engine::Mesh> mesh;
        bool lamp = false;
        bool visible = false;
        std::uint32_t baseVertex = 0;
    };
    struct Merged {
        engine::Handle<engine::Node> node;
        std::shared_ptr<engine::Mesh> mesh;
    };
    void Release();
    void BuildVertices(Merged& merged, bool lamps);
    void BuildIndices(Merged& merged, bool lamps);
    void BuildShadow();
    bool RefreshVisibility(bool lamps);
    engine::MeshRenderer* EnsureRenderer(Merged& merged, const char* name);

    struct Part {
        std::size_t group;  // index into materials_
        const Source* source;
        std::size_t sub;
    };
    std::vector<Source> sources_;
    std::vector<std::shared_ptr<engine::Material>> materials_;  // BuildIndices' working lists
    std::vector<Part> parts_;
    std::vector<engine::MeshRenderer*> found_;  // Rebuild's search, kept for the next one
    Merged fixed_, lamps_, shadow_;
    std::uint64_t partsVersion_ = 0;
};

}  // namespace game
