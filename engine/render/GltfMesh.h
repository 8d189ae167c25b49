#pragma once
// Meshes out of .glb models: "Game/Cars/Models/Pars.glb#Bonnet" is the mesh named Bonnet (or of the node
// named so) in that file, its primitives becoming submeshes in file order. Mesh::Load hands such paths
// here.

#include <memory>
#include <string>

#include "engine/assets/GltfModel.h"
#include "engine/render/Mesh.h"

namespace engine {

// The mesh, or nullptr when the file or the name is missing (logged).
std::shared_ptr<Mesh> LoadGltfMesh(const std::string& pathAndName);
// One glTF mesh as an engine mesh (all primitives concatenated, one submesh each).
std::shared_ptr<Mesh> MeshFromGltf(const GltfModel::MeshData& data, const std::string& name);

}  // namespace engine
