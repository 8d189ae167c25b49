/*
 * Builds triangle meshes in memory, either as generated shapes or from OBJ text, and derives
 * normals and bounds from them. The generated shapes and the normal calculation share one
 * convention: for a triangle (a, b, c), cross(b - a, c - a) points to the side the surface faces,
 * so new index lists must keep that order. Loading goes through a path-keyed cache, then to the
 * glTF loader or the OBJ parser. Code that edits a mesh's arrays afterwards has to call
 * MarkChanged, because the cached bounds and the renderer's copy both depend on the version.
 */
#include "engine/render/Mesh.h"

#include "engine/render/GltfMesh.h"

#include <cmath>
#include <map>
#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace engine {

Mesh::SubMesh Mesh::GetSubMesh(std::size_t i) const {
    if (subMeshes.empty()) return {0, std::uint32_t(indices.size())};
    // An index past the end yields a zero-length range, so there is nothing to draw and no error.
    return i < subMeshes.size() ? subMeshes[i] : SubMesh{};
}

// Sums the face normals at each vertex and normalizes at the end. The cross product's length is
// twice the triangle's area, so large triangles pull a shared normal further than small ones.
void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const auto a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // A triangle with an index outside positions is skipped whole; leftover indices that don't
        // fill a triangle are never reached by the loop.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // Vertices without a usable triangle still have a zero sum, which normalize would turn into
    // NaN, so they point up instead.
    for (auto& n : normals) n = glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 1, 0);
    MarkChanged();
}

Bounds Mesh::CalculateBounds() const {
    Bounds b;
    if (positions.empty()) return b;
    b.min = b.max = positions[0];
    for (const auto& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

// The vertex pointer and count catch a replaced or resized array even without MarkChanged;
// overwriting positions in place changes neither and needs the call. version_ starts at 1 and
// boundsVersion_ at 0, so the first call computes. The reference is to the cached member, whose
// value changes with a later recalculation.
const Bounds& Mesh::LocalBounds() const {
    if (boundsVersion_ != version_ || boundsData_ != positions.data() || boundsCount_ != positions.size()) {
        bounds_ = CalculateBounds();
        boundsVersion_ = version_;
        boundsData_ = positions.data();
        boundsCount_ = positions.size();
    }
    return bounds_;
}

std::shared_ptr<Mesh> Mesh::Cube(glm::vec3 size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Cube";
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& normal : n) {
        glm::vec3 u = std::abs(normal.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 v = glm::cross(normal, u);
        // Each face has its own four vertices, 24 in all, because corners shared between faces
        // would need three different normals.
        const auto base = std::uint32_t(m->positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            // On the unit cube a corner has components of -1 or 1, so multiplying by the half size
            // places it: size (2, 1, 4) puts (1, -1, 1) at (1, -0.5, 2).
            m->positions.push_back((normal + u * c.x + v * c.y) * h);
            m->normals.push_back(normal);
            m->uvs.push_back(c * 0.5f + 0.5f);
        }
        // Counter-clockwise seen from outside.
        const bool flip = glm::dot(glm::cross(u, v), normal) < 0;
        if (flip) {
            m->indices.insert(m->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        } else {
            m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::Plane(glm::vec2 size, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    // At least one cell per side, which also keeps the divisions below from dividing by zero.
    segments = std::max(1, segments);
    for (int z = 0; z <= segments; ++z)
        for (int x = 0; x <= segments; ++x) {
            const float fx = float(x) / float(segments), fz = float(z) / float(segments);
            m->positions.push_back(glm::vec3((fx - 0.5f) * size.x, 0.0f, (fz - 0.5f) * size.y));
            m->normals.push_back(glm::vec3(0, 1, 0));
            m->uvs.push_back(glm::vec2(fx, fz));
        }
    const std::uint32_t row = std::uint32_t(segments + 1);
    for (int z = 0; z < segments; ++z)
        for (int x = 0; x < segments; ++x) {
            const std::uint32_t i = std::uint32_t(z) * row + std::uint32_t(x);
            // Two triangles per cell, with i + row being the vertex one step further along Z. With
            // 2 segments row is 3, and the last cell starts at i = 4 and gives {4, 7, 5} and {5,
            // 7, 8}.
            m->indices.insert(m->indices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
        }
    return m;
}

std::shared_ptr<Mesh> Mesh::Quad(glm::vec2 size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    const glm::vec2 h = size * 0.5f;
    m->positions = {{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}};
    m->normals.assign(4, glm::vec3(0, 0, -1));
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // This order makes the triangles face -Z, in agreement with the normals; 0, 1, 2 would face
    // +Z.
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    // Rings run from the top pole to the bottom one. The loops include both ends, so the seam
    // column exists twice, with u = 0 and u = 1; sharing it would squeeze the whole texture
    // backwards into the last segment. The defaults give 25 * 17 = 425 vertices.
    for (int r = 0; r <= rings; ++r) {
        const float v = float(r) / float(rings), phi = v * 3.14159265f;
        for (int s = 0; s <= segments; ++s) {
            const float u = float(s) / float(segments), theta = u * 6.2831853f;
            const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi),
                              std::sin(phi) * std::sin(theta));
            m->positions.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back(glm::vec2(u, 1.0f - v));
        }
    }
    const std::uint32_t row = std::uint32_t(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t i = std::uint32_t(r) * row + std::uint32_t(s);
            m->indices.insert(m->indices.end(), {i, i + 1, i + row, i + 1, i + row + 1, i + row});
        }
    return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Cylinder";
    segments = std::max(3, segments);
    const float h = height * 0.5f;
    for (int s = 0; s <= segments; ++s) {
        const float a = float(s) / float(segments) * 6.2831853f;
        const glm::vec3 n(std::cos(a), 0, std::sin(a));
        m->positions.push_back(n * radius + glm::vec3(0, -h, 0));
        m->positions.push_back(n * radius + glm::vec3(0, h, 0));
        m->normals.push_back(n);
        m->normals.push_back(n);
        m->uvs.push_back({float(s) / float(segments), 0});
        m->uvs.push_back({float(s) / float(segments), 1});
    }
    for (int s = 0; s < segments; ++s) {
        // Side vertices come in bottom and top pairs, so segment s starts at 2 * s, and i + 2 and
        // i + 3 are the next pair.
        const std::uint32_t i = std::uint32_t(s) * 2;
        m->indices.insert(m->indices.end(), {i, i + 1, i + 2, i + 2, i + 1, i + 3});
    }
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap ? h : -h;
        const glm::vec3 n(0, cap ? 1.0f : -1.0f, 0);
        // The caps can't reuse the side's vertices, whose normals point outwards. Each cap adds a
        // centre followed by its own rim, so rim vertex s is at center + 1 + s.
        const auto center = std::uint32_t(m->positions.size());
        m->positions.push_back({0, y, 0});
        m->normals.push_back(n);
        m->uvs.push_back({0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            const float a = float(s) / float(segments) * 6.2831853f;
            m->positions.push_back({std::cos(a) * radius, y, std::sin(a) * radius});
            m->normals.push_back(n);
            m->uvs.push_back({std::cos(a) * 0.5f + 0.5f, std::sin(a) * 0.5f + 0.5f});
        }
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t a = center + 1 + std::uint32_t(s), b = a + 1;
            // Seen from one fixed side the two rims run the same way, so the bottom needs the
            // opposite order to face down.
            if (cap)
                m->indices.insert(m->indices.end(), {center, b, a});
            else
                m->indices.insert(m->indices.end(), {center, a, b});
        }
    }
    return m;
}

// Reads the text line by line, skipping tags it doesn't know. OBJ indexes positions, uvs and
// normals separately while a mesh has one index per vertex, so each distinct triple becomes one
// vertex and remap finds it again.
std::shared_ptr<Mesh> Mesh::FromObj(const std::string& text, const std::string& name) {
    std::vector<glm::vec3> pos, nor;
    std::vector<glm::vec2> tex;
    auto m = std::make_shared<Mesh>();
    m->name = name;
    std::map<std::tuple<int, int, int>, std::uint32_t> remap;
    std::istringstream in(text);
    std::string line;
    // OBJ indices start at 1, and negative ones count back from the latest entry: with 8 positions
    // read, 1 gives 0 and -1 gives 7. A 0 stands for an absent index and gives -1.
    auto resolve = [](int i, std::size_t n) -> int { return i > 0 ? i - 1 : (i < 0 ? int(n) + i : -1); };
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "v") {
            glm::vec3 p;
            ls >> p.x >> p.y >> p.z;
            // OBJ files are right-handed, our world is left-handed: mirror X (and the winding below).
            p.x = -p.x;
            pos.push_back(p);
        } else if (tag == "vn") {
            glm::vec3 n;
            ls >> n.x >> n.y >> n.z;
            n.x = -n.x;
            nor.push_back(n);
        } else if (tag == "vt") {
            glm::vec2 t;
            ls >> t.x >> t.y;
            tex.push_back(t);
        } else if (tag == "usemtl") {
            // Triangles read before the first usemtl get a submesh of their own; otherwise no
            // range would cover them. Two such triangles give {0, 6}, and the new submesh starts
            // at 6.
            if (m->subMeshes.empty() && !m->indices.empty())
                m->subMeshes.push_back({0, std::uint32_t(m->indices.size())});
            if (!m->subMeshes.empty() || !m->indices.empty() || true) {
                // A submesh that has no faces yet is reused, so consecutive usemtl lines don't
                // leave empty ranges that would shift the material numbering.
                if (!m->subMeshes.empty() && m->subMeshes.back().indexCount == 0) continue;
                m->subMeshes.push_back({std::uint32_t(m->indices.size()), 0});
            }
        } else if (tag == "f") {
            std::vector<std::uint32_t> face;
            std::string vert;
            while (ls >> vert) {
                int vi = 0, ti = 0, ni = 0;
                std::sscanf(vert.c_str(), "%d/%d/%d", &vi, &ti, &ni);
                // In "5//7" the first pattern stops after the 5, leaving the normal unread, so
                // this form is scanned again.
                if (vert.find("//") != std::string::npos) std::sscanf(vert.c_str(), "%d//%d", &vi, &ni);
                int p = resolve(vi, pos.size()), t = resolve(ti, tex.size()), n = resolve(ni, nor.size());
                // Only a bad position fails the mesh; a missing uv or normal gets zeros below.
                // Indices are checked against what has been read so far, so a vertex must come
                // before the faces that use it.
                if (p < 0 || p >= int(pos.size())) {
                    Log::Error("[Render] [Mesh] " + name + ": face refers to a missing vertex");
                    return nullptr;
                }
                auto key = std::make_tuple(p, t, n);
                auto it = remap.find(key);
                if (it == remap.end()) {
                    const auto idx = std::uint32_t(m->positions.size());
                    m->positions.push_back(pos[std::size_t(p)]);
                    m->uvs.push_back(t >= 0 && t < int(tex.size()) ? tex[std::size_t(t)] : glm::vec2(0.0f));
                    m->normals.push_back(n >= 0 && n < int(nor.size()) ? nor[std::size_t(n)]
                                                                       : glm::vec3(0.0f));
                    it = remap.emplace(key, idx).first;
                }
                face.push_back(it->second);
            }
            // Splits the polygon into a fan around its first vertex, which suits convex faces.
            // Corners 0 1 2 3 give (0, 2, 1) and (0, 3, 2); the swapped last two undo the flip
            // caused by mirroring X.
            for (std::size_t k = 2; k < face.size(); ++k) {
                m->indices.insert(m->indices.end(), {face[0], face[k], face[k - 1]});
                if (!m->subMeshes.empty()) m->subMeshes.back().indexCount += 3;
            }
        }
    }
    // Needs the finished index list, so it runs last. Vertices split by different uvs are smoothed
    // separately.
    if (nor.empty()) m->RecalculateNormals();
    return m;
}

std::shared_ptr<Mesh> Mesh::Load(const std::string& assetPath) {
    // Weak pointers let a mesh be freed once its last user drops it; the next request then loads
    // it again. While it lives, callers with the same path share one object. Failures aren't
    // stored, so they are retried.
    static std::map<std::string, std::weak_ptr<Mesh>> cache;
    if (auto it = cache.find(assetPath); it != cache.end())
        if (auto m = it->second.lock()) return m;
    if (assetPath.find(".glb#") != std::string::npos) {
        auto mesh = LoadGltfMesh(assetPath);
        if (mesh) cache[assetPath] = mesh;
        return mesh;
    }
    auto text = Assets::ReadText(assetPath + (assetPath.ends_with(".obj") ? "" : ".obj"));
    if (!text) text = Assets::ReadText(assetPath);
    if (!text) {
        Log::Error("[Render] [Mesh] Missing mesh " + assetPath);
        return nullptr;
    }
    auto mesh = FromObj(*text, assetPath);
    if (mesh) cache[assetPath] = mesh;
    return mesh;
}

}  // namespace engine
