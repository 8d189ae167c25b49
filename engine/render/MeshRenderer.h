#pragma once
// engine::MeshRenderer: draws a mesh at its node's world pose, submesh i with material i (the last
// material repeats for extra submeshes). Opaque materials draw first, front to back; transparent ones
// (render queue 3000 and above, blob shadows among them) after, back to front.

#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class MeshRenderer : public Component {
  public:
    const std::shared_ptr<Mesh>& GetMesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

    // The shared materials; changing one changes every renderer that shares it.
    const std::vector<std::shared_ptr<Material>>& Materials() const { return materials_; }
    // Copies into the kept list (its memory is reused when the count does not grow).
    void SetMaterials(const std::vector<std::shared_ptr<Material>>& materials) {
        materials_.assign(materials.begin(), materials.end());
    }
    // Room for `count` materials, for a renderer whose list changes often (a car's lamps).
    void ReserveMaterials(std::size_t count) { materials_.reserve(count); }
    std::shared_ptr<Material> GetMaterial(std::size_t index = 0) const;
    void SetMaterial(std::shared_ptr<Material> material, std::size_t index = 0);
    // Material `index` made private to this renderer (cloned once, on first call), for per-car colours.
    Material* OwnMaterial(std::size_t index = 0);

    bool CastShadows() const { return castShadows_ || shadowsOnly_; }
    void SetCastShadows(bool cast) { castShadows_ = cast; }
    // Drawn only into the sun's shadow map, never seen: a cheap stand-in that casts for detailed meshes
    // that do not (a car's body).
    bool ShadowsOnly() const { return shadowsOnly_; }
    void SetShadowsOnly(bool only) { shadowsOnly_ = only; }
    // World-space bounds of the mesh at the node's current pose.
    Bounds WorldBounds() const;

    static const std::vector<MeshRenderer*>& All();  // enabled renderers
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> owned_;
    bool castShadows_ = true;
    bool shadowsOnly_ = false;
};

}  // namespace engine
