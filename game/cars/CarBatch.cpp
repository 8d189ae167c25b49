#include "game/cars/CarBatch.h"

#include <algorithm>
#include <unordered_map>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/VehicleWheel.h"
#include "game/cars/BlobShadow.h"
#include "game/cars/Car.h"
#include "game/cars/CarDetachable.h"
#include "game/cars/CarLamps.h"

namespace game {

DORVEK_COMPONENT(CarBatch);

namespace {

bool Visible(engine::MeshRenderer& r) {
    return r.IsActiveAndEnabled();
}

// Whether `r` may be merged: fixed against the car, opaque, and not something else's to move.
// The stand-in equal to `mesh` that another car already casts with, or `mesh` itself from now on.
std::shared_ptr<engine::Mesh> SharedShadow(engine::Mesh mesh) {
    static std::unordered_multimap<std::uint64_t, std::weak_ptr<engine::Mesh>> made;
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(mesh.positions.data(), mesh.positions.size() * sizeof(glm::vec3));
    mix(mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t));
    for (auto [it, end] = made.equal_range(h); it != end;) {
        auto known = it->second.lock();
        if (!known) {
            it = made.erase(it);
            continue;
        }
        // The hash only narrows the search; different meshes may share one, so the contents
        // decide. Floats are compared exactly, which equal parts baked the same way satisfy.
        if (known->positions == mesh.positions && known->indices == mesh.indices) return known;
        ++it;
    }
    auto shared = std::make_shared<engine::Mesh>(std::move(mesh));
    shared->MarkChanged();
    made.emplace(h, shared);
    return shared;
}

// Climbs from the renderer to the car, the car itself excluded, so a part under a wheel, a shadow
// plane or a loosed or broken panel is refused at any depth. One missing or transparent material
// keeps the whole renderer out. Hidden parts are accepted, since visibility is handled in the
// index lists.
bool Mergeable(engine::MeshRenderer& r, engine::Node& car) {
    if (!r.GetMesh()) return false;
    for (const auto& m : r.Materials())
        if (!m || m->IsTransparent()) return false;
    for (engine::Node* n = &r.GetNode(); n && n != &car; n = n->Parent()) {
        if (n->GetComponent<engine::VehicleWheel>() || n->GetComponent<AmbientPlane>()) return false;
        if (auto* d = n->GetComponent<CarDetachable>())
            if (d->loosed || d->broken) return false;
    }
    return true;
}

}  // namespace

engine::MeshRenderer* CarBatch::FixedRenderer() const {
    engine::Node* n = fixed_.node.Get();
    return n ? n->GetComponent<engine::MeshRenderer>() : nullptr;
}

engine::MeshRenderer* CarBatch::LampRenderer() const {
    engine::Node* n = lamps_.node.Get();
    return n ? n->GetComponent<engine::MeshRenderer>() : nullptr;
}

engine::MeshRenderer* CarBatch::ShadowRenderer() const {
    engine::Node* n = shadow_.node.Get();
    return n ? n->GetComponent<engine::MeshRenderer>() : nullptr;
}

// Must run before sources_ is dropped, as that list is how a part finds its way back to its mesh.
// Parts already destroyed are skipped.
void CarBatch::Release() {
    for (Source& s : sources_)
        if (auto* r = s.renderer.Get()) r->SetMesh(s.mesh);
    sources_.clear();
}

// Makes the child node and the mesh only when they are missing, so rebuilds reuse them. The node
// takes the car's layer at creation.
engine::MeshRenderer* CarBatch::EnsureRenderer(Merged& merged, const char* name) {
    if (!merged.node) {
        auto node = engine::Node::Create(name, &GetNode());
        node->SetLayer(GetNode().Layer());
        merged.node = engine::HandleOf(node.get());
        node->AddComponent<engine::MeshRenderer>();
    }
    if (!merged.mesh) {
        merged.mesh = std::make_shared<engine::Mesh>();
        merged.mesh->name = std::string(name) + " of " + GetNode().Name();
    }
    return merged.node->GetComponent<engine::MeshRenderer>();
}

void CarBatch::Rebuild() {
    // Comes first because merged parts have no mesh of their own, and Mergeable would refuse them
    // all.
    Release();
    engine::Node& car = GetNode();
    // Inactive parts are collected too: their vertices are baked now, so showing one later takes
    // only new indices.
    car.GetComponentsInChildren(found_, true);
    for (auto* r : found_) {
        // The batch's own renderers are children of the car as well and would otherwise be merged
        // into themselves.
        if (&r->GetNode() == fixed_.node.Get() || &r->GetNode() == lamps_.node.Get() ||
            &r->GetNode() == shadow_.node.Get())
            continue;
        if (!Mergeable(*r, car)) continue;
        Source s;
        s.renderer = engine::HandleOf(r);
        s.mesh = r->GetMesh();
        s.lamp = r->GetNode().GetComponentInParent<CarLight>() != nullptr;
        s.visible = Visible(*r);
        sources_.push_back(std::move(s));
    }
    // The fixed mesh has to be complete before BuildShadow, which reads its triangles.
    BuildVertices(fixed_, false);
    BuildVertices(lamps_, true);
    BuildShadow();
    // Only the mesh is taken. The renderer keeps its enabled state, which RefreshVisibility goes
    // on reading, and its materials, which BuildIndices needs.
    for (Source& s : sources_)
        if (auto* r = s.renderer.Get()) r->SetMesh(nullptr);
    // Remembered so that the next OnLateUpdate does not take the same change for a new one.
    if (Car* c = car.GetComponent<Car>()) partsVersion_ = c->PartsVersion();
}

void CarBatch::BuildVertices(Merged& merged, bool lamps) {
    engine::MeshRenderer* out = EnsureRenderer(merged, lamps ? "Batch Lamps" : "Batch");
    engine::Mesh& m = *merged.mesh;
    m.positions.clear();
    m.normals.clear();
    m.uvs.clear();
    m.colors.clear();
    // Vertices are stored relative to the car, so the merged mesh moves with its node and needs no
    // update while driving.
    const glm::mat4 toCar = glm::inverse(GetTransform().LocalToWorld());
    for (Source& s : sources_) {
        if (s.lamp != lamps) continue;
        engine::MeshRenderer* r = s.renderer.Get();
        engine::Mesh& src = *s.mesh;
        // The normals are written into the source mesh itself, so a later rebuild finds them
        // there.
        if (src.normals.size() != src.positions.size()) src.RecalculateNormals();
        const glm::mat4 local = toCar * r->GetTransform().LocalToWorld();
        // The inverse transpose keeps normals perpendicular to their surface when a part is scaled
        // unevenly.
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(local)));
        // Where this part's vertices begin in the merged mesh: after a first part of 100 vertices
        // the second starts at 100, and BuildIndices turns its index 5 into 105.
        s.baseVertex = static_cast<std::uint32_t>(m.positions.size());
        for (std::size_t i = 0; i < src.positions.size(); ++i) {
            m.positions.push_back(glm::vec3(local * glm::vec4(src.positions[i], 1.0f)));
            m.normals.push_back(glm::normalize(normal * src.normals[i]));
            // Missing texture coordinates become zero and missing colours white, so the four
            // arrays stay equally long.
            m.uvs.push_back(i < src.uvs.size() ? src.uvs[i] : glm::vec2(0.0f));
            m.colors.push_back(i < src.colors.size() ? src.colors[i] : glm::vec4(1.0f));
        }
    }
    BuildIndices(merged, lamps);
    out->SetMesh(merged.mesh);
}

void CarBatch::BuildShadow() {
    engine::MeshRenderer* out = EnsureRenderer(shadow_, "Batch Shadow");
    out->SetShadowsOnly(true);
    if (auto* r = FixedRenderer()) r->SetCastShadows(false);
    if (auto* r = LampRenderer()) r->SetCastShadows(false);
    // Built apart, then shared: equal cars (one model, the same wheels and panels) get one stand-in, so
    // their shadows go out as one instanced draw.
    engine::Mesh built;
    built.name = "Batch Shadow";
    engine::Mesh& m = built;
    // Each grid cell keeps one vertex, where the cell's vertices average; triangles whose corners
    // meet in one cell vanish.
    std::unordered_map<std::uint64_t, std::uint32_t> cells;
    std::vector<glm::vec3> sums;
    std::vector<float> counts;
    auto vertex = [&](const glm::vec3& p) {
        // The offset of 1048576 makes negative cells positive, so each coordinate fits its 21 bits
        // of the key: cell -1 becomes 1048575. This holds for cells from -1048576 to 1048575.
        const glm::ivec3 c = glm::ivec3(glm::floor(p / kShadowCell)) + glm::ivec3(1 << 20);
        const std::uint64_t key =
            (std::uint64_t(c.x) << 42) | (std::uint64_t(c.y) << 21) | std::uint64_t(c.z);
        auto [it, added] = cells.try_emplace(key, std::uint32_t(sums.size()));
        if (added) {
            sums.push_back(glm::vec3(0.0f));
            counts.push_back(0.0f);
        }
        sums[it->second] += p;
        counts[it->second] += 1.0f;
        return it->second;
    };
    auto add = [&](const engine::Mesh& src, const glm::mat4& toCar) {
        for (std::size_t i = 0; i + 2 < src.indices.size(); i += 3) {
            std::uint32_t v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = vertex(
                    glm::vec3(toCar * glm::vec4(src.positions[src.indices[i + std::size_t(k)]], 1.0f)));
            if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;
            m.indices.insert(m.indices.end(), {v[0], v[1], v[2]});
        }
    };
    // The fixed mesh is already in car space, hence the identity matrix; wheel meshes need their
    // own transform.
    add(*fixed_.mesh, glm::mat4(1.0f));
    // The wheels at rest: they spin and steer, but the shadow cannot tell.
    const glm::mat4 toCar = glm::inverse(GetTransform().LocalToWorld());
    for (auto* wheel : GetNode().GetComponentsInChildren<engine::VehicleWheel>(true))
        for (auto* r : wheel->GetNode().GetComponentsInChildren<engine::MeshRenderer>(true)) {
            if (!r->GetMesh()) continue;
            r->SetCastShadows(false);
            add(*r->GetMesh(), toCar * r->GetTransform().LocalToWorld());
        }
    m.positions.resize(sums.size());
    // No count is zero, because a cell is created by its first vertex.
    for (std::size_t i = 0; i < sums.size(); ++i) m.positions[i] = sums[i] / counts[i];
    m.subMeshes.push_back({0, static_cast<std::uint32_t>(m.indices.size())});
    // The mesh is built afresh each time and swapped in, never edited in place, because other cars
    // may be holding the one this car had.
    shadow_.mesh = SharedShadow(std::move(built));
    out->SetMesh(shadow_.mesh);
    out->SetEnabled(!shadow_.mesh->indices.empty());
}

// Needs the vertices and each baseVertex from BuildVertices and leaves them untouched. A first
// pass notes which material group each visible submesh belongs to, and a second writes the indices
// group by group.
void CarBatch::BuildIndices(Merged& merged, bool lamps) {
    engine::Mesh& m = *merged.mesh;
    m.indices.clear();
    m.subMeshes.clear();
    // One submesh per material, in the order the materials first appear. Lamps switch often (brakes),
    // so every list here is a kept member: once sized, a rebuild allocates nothing.
    materials_.clear();
    parts_.clear();
    // Room for every part at once (all lamps on), so switching lamps never grows a list.
    std::size_t indexRoom = 0, partRoom = 0;
    for (const Source& s : sources_)
        if (s.lamp == lamps) {
            indexRoom += s.mesh->indices.size();
            partRoom += s.mesh->SubMeshCount();
        }
    m.indices.reserve(indexRoom);
    m.subMeshes.reserve(partRoom);
    materials_.reserve(partRoom);
    parts_.reserve(partRoom);
    for (const Source& s : sources_) {
        if (s.lamp != lamps) continue;
        engine::MeshRenderer* r = s.renderer.Get();
        if (!r || !s.visible) continue;
        const auto& mats = r->Materials();
        for (std::size_t sub = 0; sub < s.mesh->SubMeshCount() && !mats.empty(); ++sub) {
            // A mesh with more submeshes than materials uses the last one for the rest: with two
            // materials, submesh 2 takes material 1.
            const auto& mat = mats[std::min(sub, mats.size() - 1)];
            // Materials are matched by pointer, not by look. Parts fall into one group because the
            // car gives them the same copy of a shared source material.
            const auto known = std::find(materials_.begin(), materials_.end(), mat);
            const auto group = std::size_t(known - materials_.begin());
            if (known == materials_.end()) materials_.push_back(mat);
            // Keeps a pointer into sources_, so that list must not change until the indices are
            // written.
            parts_.push_back({group, &s, sub});
        }
    }
    // If one part uses paint and glass and the next paint again, their groups are 0, 1, 0, and
    // submesh 0 gets both paint ranges in a row.
    for (std::size_t group = 0; group < materials_.size(); ++group) {
        engine::Mesh::SubMesh out;
        out.indexStart = static_cast<std::uint32_t>(m.indices.size());
        for (const Part& p : parts_) {
            if (p.group != group) continue;
            const engine::Mesh::SubMesh range = p.source->mesh->GetSubMesh(p.sub);
            for (std::uint32_t i = 0; i < range.indexCount; ++i)
                m.indices.push_back(p.source->baseVertex + p.source->mesh->indices[range.indexStart + i]);
        }
        out.indexCount = static_cast<std::uint32_t>(m.indices.size()) - out.indexStart;
        m.subMeshes.push_back(out);
    }
    m.MarkChanged();
    if (engine::Node* n = merged.node.Get()) {
        auto* r = n->GetComponent<engine::MeshRenderer>();
        // Copied into the renderer's own list, which keeps its memory between rebuilds.
        r->ReserveMaterials(partRoom);
        r->SetMaterials(materials_);
        // Nothing to draw (all lamps off): the renderer rests instead of drawing an empty list.
        r->SetEnabled(!materials_.empty());
    }
}

// Runs through the whole list even after finding a change, so each flag is current before the
// indices are rebuilt. A destroyed renderer counts as hidden.
bool CarBatch::RefreshVisibility(bool lamps) {
    bool changed = false;
    for (Source& s : sources_) {
        if (s.lamp != lamps) continue;
        engine::MeshRenderer* r = s.renderer.Get();
        const bool v = r && Visible(*r);
        if (v != s.visible) {
            s.visible = v;
            changed = true;
        }
    }
    return changed;
}

void CarBatch::OnLateUpdate() {
    Car* car = GetNode().GetComponent<Car>();
    const bool partsChanged = car && car->PartsVersion() != partsVersion_;
    bool lost = false;
    for (const Source& s : sources_) lost = lost || !s.renderer;
    // The first frame comes this way too, as no merged node exists yet. A car node without a Car
    // component has no parts version, so only a missing node or a lost part triggers a rebuild
    // there.
    if (!fixed_.node || partsChanged || lost) {
        Rebuild();
        // Rebuild has just read the visibility of every part, so there is nothing left to refresh.
        return;
    }
    // Checked apart, so a brake lamp switching on rewrites the short lamp list and not that of the
    // whole body.
    if (RefreshVisibility(false)) BuildIndices(fixed_, false);
    if (RefreshVisibility(true)) BuildIndices(lamps_, true);
}

void CarBatch::OnDestroy() {
    // Parts that outlive the batch get their meshes back and can draw themselves again.
    Release();
}

}  // namespace game
