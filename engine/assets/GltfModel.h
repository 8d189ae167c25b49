#pragma once
// engine::GltfModel: a binary glTF file (.glb) read into plain arrays in our left-handed world. glTF is
// right-handed with the same up and forward axes, so x is mirrored and every triangle's winding is
// reversed on the way in; nothing else changes. Only what our content uses is read: node names and
// placement, triangle primitives with positions, normals, one UV set and one colour set, and the name
// of each primitive's material (the engine's own material assets are chosen by the template, the file's
// materials only split a mesh into parts). Textures, skins and animations are ignored.
// Vertex colours: our model pipeline writes them as two extra UV sets (TEXCOORD_1 red and green,
// TEXCOORD_2 blue and alpha, display values), because the modelling tool's exporter mixes up colours
// that differ between the corners of one vertex while it keeps UVs exact; COLOR_0 (linear, as glTF
// defines it) is read when those sets are absent.

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GltfModel {
  public:
    struct Primitive {
        std::string material;  // the file's material name; "" without one
        std::vector<glm::vec3> positions;
        std::vector<glm::vec3> normals;  // empty when the file has none
        std::vector<glm::vec2> uvs;      // empty when the file has none
        std::vector<glm::vec4> colors;   // empty when the file has none
        std::vector<std::uint32_t> indices;
    };
    struct MeshData {
        std::string name;
        std::vector<Primitive> primitives;
        std::size_t TriangleCount() const;
    };
    struct NodeData {
        std::string name;
        int parent = -1;
        int mesh = -1;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };

    std::string path;
    std::vector<MeshData> meshes;
    std::vector<NodeData> nodes;

    // The mesh named `name`, else the mesh of the first node named `name`; nullptr when neither exists.
    const MeshData* FindMesh(const std::string& name) const;
    std::size_t TriangleCount() const;

    // Parses a .glb held in memory; nullptr with the reason in `error` when the file is malformed.
    static std::shared_ptr<const GltfModel> FromMemory(const std::vector<std::uint8_t>& bytes,
                                                       const std::string& name, std::string* error);
    // A .glb asset by path ("Game/Cars/Models/Pars.glb"); nullptr when missing or malformed (logged).
    // Cached while anyone holds the result.
    static std::shared_ptr<const GltfModel> Load(const std::string& assetPath);
};

}  // namespace engine
