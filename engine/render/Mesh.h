#pragma once
// engine::Mesh: vertex and index data kept on the CPU (so meshes are built, measured and tested
// headless); the renderer uploads a mesh when it is first drawn and again after MarkChanged().
// Submeshes index ranges of one index list; submesh i is drawn with material i of its renderer.

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 Center() const { return (min + max) * 0.5f; }
    glm::vec3 Size() const { return max - min; }
};

class Mesh {
  public:
    struct SubMesh {
        std::uint32_t indexStart = 0;
        std::uint32_t indexCount = 0;
    };

    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;      // empty: computed by RecalculateNormals when drawn
    std::vector<glm::vec2> uvs;          // empty: zeros
    std::vector<glm::vec4> colors;       // empty: white
    std::vector<std::uint32_t> indices;  // triangles
    std::vector<SubMesh> subMeshes;      // empty: one submesh over all indices

    std::size_t SubMeshCount() const { return subMeshes.empty() ? 1 : subMeshes.size(); }
    SubMesh GetSubMesh(std::size_t i) const;
    void RecalculateNormals();
    Bounds CalculateBounds() const;
    // CalculateBounds kept until the mesh is marked changed (or its vertices are replaced): cheap enough
    // to ask every frame.
    const Bounds& LocalBounds() const;
    // Call after editing the arrays so the GPU copy is refreshed.
    void MarkChanged() { ++version_; }
    std::uint64_t Version() const { return version_; }

    // Simple shapes, centred at the origin, unit size unless given.
    static std::shared_ptr<Mesh> Cube(glm::vec3 size = glm::vec3(1.0f));
    static std::shared_ptr<Mesh> Plane(glm::vec2 size = glm::vec2(10.0f), int segments = 1);  // XZ, +Y up
    static std::shared_ptr<Mesh> Quad(glm::vec2 size = glm::vec2(1.0f));                      // XY, facing -Z
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1.0f,
                                          int segments = 24);  // Y axis
    // Loads a Wavefront OBJ text asset (positions, normals, uvs; "usemtl" starts a submesh); nullptr when
    // missing or malformed (logged). Cached by path.
    static std::shared_ptr<Mesh> Load(const std::string& assetPath);
    static std::shared_ptr<Mesh> FromObj(const std::string& objText, const std::string& name);

    // Opaque GPU state, owned by the renderer.
    std::shared_ptr<void> gpu;
    std::uint64_t gpuVersion = 0;

  private:
    std::uint64_t version_ = 1;
    mutable Bounds bounds_;
    mutable std::uint64_t boundsVersion_ = 0;
    mutable const glm::vec3* boundsData_ = nullptr;
    mutable std::size_t boundsCount_ = 0;
};

}  // namespace engine
