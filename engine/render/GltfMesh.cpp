/*
 * Flattens the primitives of one glTF mesh into a single engine mesh. LoadGltfMesh splits the path
 * at the last '#', loads the model and finds the mesh, then MeshFromGltf appends vertices and
 * indices to shared arrays and marks each primitive's index range as a submesh.
 */
#include "engine/render/GltfMesh.h"

#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<Mesh> MeshFromGltf(const GltfModel::MeshData& data, const std::string& name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    // Normals are kept when all primitives have them; UVs and colours are kept when at least one
    // has them, and the others get zeros or white.
    bool normals = true, uvs = false, colors = false;
    for (const auto& p : data.primitives) {
        normals = normals && !p.normals.empty();
        uvs = uvs || !p.uvs.empty();
        colors = colors || !p.colors.empty();
    }
    for (const auto& p : data.primitives) {
        const auto base = static_cast<std::uint32_t>(mesh->positions.size());
        mesh->positions.insert(mesh->positions.end(), p.positions.begin(), p.positions.end());
        if (normals) mesh->normals.insert(mesh->normals.end(), p.normals.begin(), p.normals.end());
        if (uvs) {
            // Positions went in first, so growing to their count adds one filler per vertex of
            // this primitive and keeps the arrays in step.
            if (p.uvs.empty())
                mesh->uvs.resize(mesh->positions.size(), glm::vec2(0.0f));
            else
                mesh->uvs.insert(mesh->uvs.end(), p.uvs.begin(), p.uvs.end());
        }
        if (colors) {
            if (p.colors.empty())
                mesh->colors.resize(mesh->positions.size(), glm::vec4(1.0f));
            else
                mesh->colors.insert(mesh->colors.end(), p.colors.begin(), p.colors.end());
        }
        Mesh::SubMesh sub;
        sub.indexStart = static_cast<std::uint32_t>(mesh->indices.size());
        sub.indexCount = static_cast<std::uint32_t>(p.indices.size());
        // Indices count from their own primitive: after 100 earlier vertices, index 0 becomes 100.
        for (std::uint32_t i : p.indices) mesh->indices.push_back(base + i);
        mesh->subMeshes.push_back(sub);
    }
    return mesh;
}

std::shared_ptr<Mesh> LoadGltfMesh(const std::string& pathAndName) {
    const auto hash = pathAndName.rfind('#');
    if (hash == std::string::npos) {
        Log::Error("[Render] [Mesh] " + pathAndName + " names no mesh inside the model (file.glb#Name)");
        return nullptr;
    }
    auto model = GltfModel::Load(pathAndName.substr(0, hash));
    if (!model) return nullptr;
    const std::string name = pathAndName.substr(hash + 1);
    const auto* data = model->FindMesh(name);
    if (!data) {
        Log::Error("[Render] [Mesh] " + model->path + " has no mesh " + name);
        return nullptr;
    }
    return MeshFromGltf(*data, pathAndName);
}

}  // namespace engine
