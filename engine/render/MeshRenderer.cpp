/*
 * Holds the mesh and material slots of a node and keeps a global list of the enabled renderers for
 * code that needs to walk them. Materials are shared until a caller asks for a private one, which
 * replaces the slot with a clone. World bounds are worked out on each call from the mesh's cached
 * local box and the node's current transform.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

DORVEK_COMPONENT(MeshRenderer);

namespace {
std::vector<MeshRenderer*>& Registry() {
    static std::vector<MeshRenderer*> all;
    return all;
}
}  // namespace

const std::vector<MeshRenderer*>& MeshRenderer::All() {
    return Registry();
}
void MeshRenderer::OnEnable() {
    Registry().push_back(this);
}
// The list holds raw pointers, so this has to run before the renderer is destroyed.
void MeshRenderer::OnDisable() {
    std::erase(Registry(), this);
}

std::shared_ptr<Material> MeshRenderer::GetMaterial(std::size_t index) const {
    if (materials_.empty()) return nullptr;
    return materials_[std::min(index, materials_.size() - 1)];
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> material, std::size_t index) {
    // Growing the list leaves the slots in between null: setting index 2 on an empty list makes 0
    // and 1 null.
    if (materials_.size() <= index) materials_.resize(index + 1);
    if (owned_.size() <= index) owned_.resize(index + 1, false);
    materials_[index] = std::move(material);
    // The incoming material may be shared, so the next OwnMaterial call has to clone it again.
    owned_[index] = false;
}

Material* MeshRenderer::OwnMaterial(std::size_t index) {
    if (materials_.size() <= index) materials_.resize(index + 1);
    if (owned_.size() <= index) owned_.resize(index + 1, false);
    if (!owned_[index]) {
        // An empty slot gets a default material. Unlike GetMaterial, an index past the end doesn't
        // fall back to the last material.
        materials_[index] = materials_[index] ? materials_[index]->Clone() : std::make_shared<Material>();
        owned_[index] = true;
    }
    return materials_[index].get();
}

Bounds MeshRenderer::WorldBounds() const {
    Bounds out;
    if (!mesh_) return out;
    const Bounds& b = mesh_->LocalBounds();
    const glm::mat4 m = GetTransform().LocalToWorld();
    bool first = true;
    // The bits of i pick min or max per axis, so 5 is max x, min y, max z. All eight corners are
    // needed because rotation can make any of them the extreme; the result encloses the turned box
    // and may be looser than the mesh.
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                          (i & 4) ? b.max.z : b.min.z);
        const glm::vec3 w = glm::vec3(m * glm::vec4(c, 1.0f));
        out.min = first ? w : glm::min(out.min, w);
        out.max = first ? w : glm::max(out.max, w);
        first = false;
    }
    return out;
}

void MeshRenderer::ReadFields(const Json& f, TemplateLinker&) {
    const std::string mesh = f.value("mesh", std::string());
    if (mesh == "Cube")
        mesh_ = Mesh::Cube();
    else if (mesh == "Sphere")
        mesh_ = Mesh::Sphere();
    else if (mesh == "Plane")
        mesh_ = Mesh::Plane();
    else if (mesh == "Quad")
        mesh_ = Mesh::Quad();
    else if (mesh == "Cylinder")
        mesh_ = Mesh::Cylinder();
    else if (!mesh.empty())
        mesh_ = Mesh::Load(mesh);
    // A given list replaces the current one. A material that fails to load still takes its slot as
    // null, which keeps later materials lined up with their submeshes.
    if (f.contains("materials") && f["materials"].is_array()) {
        materials_.clear();
        for (auto& m : f["materials"]) {
            if (m.is_string())
                materials_.push_back(Material::Load(m.get<std::string>()));
            else
                materials_.push_back(Material::FromJson(m, "inline"));
        }
    }
    castShadows_ = f.value("castShadows", castShadows_);
}

}  // namespace engine
