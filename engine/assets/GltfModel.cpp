/*
 * Decodes a binary glTF file through tinygltf into meshes and a node list for a left-handed world.
 * Load resolves an asset path and shares a model that is still alive; otherwise it hands the bytes
 * to FromMemory, which copies each triangle primitive with ReadFloats and ReadIndices. x is
 * negated in positions, normals and node transforms, and triangle winding is reversed to match, so
 * these changes must stay together. Bad positions or indices reject the whole model, while
 * unusable optional attributes are left out.
 */
#include "engine/assets/GltfModel.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Our models carry no images; refusing them keeps a hostile file from reaching an image decoder.
bool NoImages(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
              void*) {
    return true;
}

// Reads accessor `index` as `components` floats per element (normalised integers become 0..1).
// Returns false when the accessor is absent or does not fit its buffer.
bool ReadFloats(const tinygltf::Model& m, int index, int components, std::vector<float>& out,
                std::size_t& count) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) return false;
    const auto& a = m.accessors[static_cast<std::size_t>(index)];
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return false;
    const auto& view = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return false;
    const auto& buffer = m.buffers[static_cast<std::size_t>(view.buffer)].data;
    const int have = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    if (have < 1 || size < 1 || have > 4) return false;
    const std::size_t elem = static_cast<std::size_t>(have * size);
    const std::size_t stride = view.byteStride ? view.byteStride : elem;
    const std::size_t start = view.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a full stride: four elements of 12 bytes at
    // stride 16 from offset 0 end at 3 * 16 + 12 = 60. With a count of 0 the test is skipped, as
    // count - 1 would wrap around.
    if (a.count > 0 && (start + stride * (a.count - 1) + elem > buffer.size() ||
                        start + stride * (a.count - 1) + elem > view.byteOffset + view.byteLength))
        return false;
    count = a.count;
    out.assign(a.count * static_cast<std::size_t>(components), 0.0f);
    for (std::size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = buffer.data() + start + stride * i;
        for (int c = 0; c < components; ++c) {
            // Components the file lacks become 0, and a missing fourth becomes 1, so RGB colours
            // read as four floats come out opaque.
            float v = c == 3 ? 1.0f : 0.0f;
            if (c < have) {
                const unsigned char* q = p + static_cast<std::size_t>(c * size);
                switch (a.componentType) {
                    case TINYGLTF_COMPONENT_TYPE_FLOAT:
                        std::memcpy(&v, q, 4);
                        break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        std::uint16_t u;
                        std::memcpy(&u, q, 2);
                        v = float(u) / 65535.0f;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                        v = float(*q) / 255.0f;
                        break;
                    default:
                        return false;
                }
            }
            out[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = v;
        }
    }
    return true;
}

bool ReadIndices(const tinygltf::Model& m, int index, std::size_t vertexCount,
                 std::vector<std::uint32_t>& out) {
    if (index < 0) {
        out.resize(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i) out[i] = static_cast<std::uint32_t>(i);
        return true;
    }
    if (index >= static_cast<int>(m.accessors.size())) return false;
    const auto& a = m.accessors[static_cast<std::size_t>(index)];
    if (a.type != TINYGLTF_TYPE_SCALAR || a.bufferView < 0 ||
        a.bufferView >= static_cast<int>(m.bufferViews.size()))
        return false;
    const auto& view = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return false;
    const auto& buffer = m.buffers[static_cast<std::size_t>(view.buffer)].data;
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    if (size != 1 && size != 2 && size != 4) return false;
    const std::size_t stride = view.byteStride ? view.byteStride : static_cast<std::size_t>(size);
    const std::size_t start = view.byteOffset + a.byteOffset;
    if (a.count > 0 && start + stride * (a.count - 1) + static_cast<std::size_t>(size) > buffer.size())
        return false;
    out.resize(a.count);
    for (std::size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = buffer.data() + start + stride * i;
        std::uint32_t v = 0;
        if (size == 1) v = *p;
        if (size == 2) {
            std::uint16_t s;
            std::memcpy(&s, p, 2);
            v = s;
        }
        if (size == 4) std::memcpy(&v, p, 4);
        // An index of 24 with 24 vertices fails here, so the indices of a successful read can
        // subscript the positions without another range check.
        if (v >= vertexCount) return false;
        out[i] = v;
    }
    return out.size() % 3 == 0;
}

}  // namespace

// Integer division drops an incomplete group, so four unindexed vertices count as one triangle.
std::size_t GltfModel::MeshData::TriangleCount() const {
    std::size_t n = 0;
    for (const auto& p : primitives) n += p.indices.size() / 3;
    return n;
}

std::size_t GltfModel::TriangleCount() const {
    std::size_t n = 0;
    for (const auto& m : meshes) n += m.TriangleCount();
    return n;
}

// Mesh names win over node names, and the first match in a list is taken. The pointer refers into
// this model's meshes, so it is good only while the model is kept alive.
const GltfModel::MeshData* GltfModel::FindMesh(const std::string& name) const {
    for (const auto& m : meshes)
        if (m.name == name) return &m;
    for (const auto& n : nodes)
        if (n.name == name && n.mesh >= 0 && n.mesh < static_cast<int>(meshes.size()))
            return &meshes[static_cast<std::size_t>(n.mesh)];
    return nullptr;
}

std::shared_ptr<const GltfModel> GltfModel::FromMemory(const std::vector<std::uint8_t>& bytes,
                                                       const std::string& name, std::string* error) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(NoImages, nullptr);
    tinygltf::Model m;
    std::string err, warn;
    // 12 bytes is the length of the GLB header. A shorter input skips the loader and leaves err
    // empty, hence the fallback text.
    if (bytes.size() < 12 ||
        !loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()))) {
        if (error) *error = err.empty() ? "not a binary glTF file" : err;
        return nullptr;
    }
    auto model = std::make_shared<GltfModel>();
    model->path = name;
    // Returning through this drops the half-built model, so the caller gets either a complete one
    // or null.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    for (const auto& mesh : m.meshes) {
        MeshData md;
        md.name = mesh.name;
        for (const auto& prim : mesh.primitives) {
            // -1 is tinygltf's unset mode, and glTF's default is triangles. Points, lines, strips
            // and fans are skipped without failing the mesh.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
            Primitive p;
            if (prim.material >= 0 && prim.material < static_cast<int>(m.materials.size()))
                p.material = m.materials[static_cast<std::size_t>(prim.material)].name;
            std::vector<float> f;
            std::size_t count = 0;
            auto attr = [&](const char* key) {
                auto it = prim.attributes.find(key);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            if (!ReadFloats(m, attr("POSITION"), 3, f, count))
                return fail("mesh " + mesh.name + " has no positions");
            p.positions.resize(count);
            // Mirrored into our left-handed world.
            for (std::size_t i = 0; i < count; ++i) p.positions[i] = {-f[i * 3], f[i * 3 + 1], f[i * 3 + 2]};
            std::size_t n = 0;
            // A normal count that differs from the position count drops the normals, not the
            // model, so the array is either empty or parallel to positions. The same holds for uvs
            // and colors below.
            if (attr("NORMAL") >= 0 && ReadFloats(m, attr("NORMAL"), 3, f, n) && n == count) {
                p.normals.resize(count);
                for (std::size_t i = 0; i < count; ++i)
                    p.normals[i] = {-f[i * 3], f[i * 3 + 1], f[i * 3 + 2]};
            }
            if (attr("TEXCOORD_0") >= 0 && ReadFloats(m, attr("TEXCOORD_0"), 2, f, n) && n == count) {
                p.uvs.resize(count);
                for (std::size_t i = 0; i < count; ++i) p.uvs[i] = {f[i * 2], f[i * 2 + 1]};
            }
            std::vector<float> g;
            std::size_t n2 = 0;
            // A pair of extra UV sets takes precedence over COLOR_0 and supplies the four
            // channels: TEXCOORD_1 gives the first two, TEXCOORD_2 the last two. These values are
            // used as stored, without the conversion applied to COLOR_0.
            if (attr("TEXCOORD_1") >= 0 && attr("TEXCOORD_2") >= 0 &&
                ReadFloats(m, attr("TEXCOORD_1"), 2, f, n) && ReadFloats(m, attr("TEXCOORD_2"), 2, g, n2) &&
                n == count && n2 == count) {
                p.colors.resize(count);
                for (std::size_t i = 0; i < count; ++i)
                    p.colors[i] = {f[i * 2], f[i * 2 + 1], g[i * 2], g[i * 2 + 1]};
            } else if (attr("COLOR_0") >= 0 && ReadFloats(m, attr("COLOR_0"), 4, f, n) && n == count) {
                p.colors.resize(count);
                // Colours are stored linear; our shaders work in display values.
                for (std::size_t i = 0; i < count; ++i) {
                    // Only the first three channels go through the sRGB curve; alpha is kept.
                    // Linear 0.5 becomes 1.055 * 0.749 - 0.055, about 0.735, and 0.002 takes the
                    // straight segment to about 0.026.
                    glm::vec4 c(f[i * 4], f[i * 4 + 1], f[i * 4 + 2], f[i * 4 + 3]);
                    for (int k = 0; k < 3; ++k)
                        c[k] = c[k] <= 0.0031308f ? c[k] * 12.92f
                                                  : 1.055f * std::pow(c[k], 1.0f / 2.4f) - 0.055f;
                    p.colors[i] = c;
                }
            }
            if (!ReadIndices(m, prim.indices, count, p.indices))
                return fail("mesh " + mesh.name + " has bad indices");
            // Negating x turns front faces into back faces; swapping two corners, (0, 1, 2) to (0,
            // 2, 1), turns them round again. The bound skips leftover indices when an unindexed
            // vertex count isn't a multiple of 3.
            for (std::size_t i = 0; i + 2 < p.indices.size(); i += 3)
                std::swap(p.indices[i + 1], p.indices[i + 2]);
            md.primitives.push_back(std::move(p));
        }
        // Added even when no primitive was kept, so mesh positions match the file and the nodes'
        // mesh numbers stay right.
        model->meshes.push_back(std::move(md));
    }
    // Sized up front because a node writes its own index into its children's parent, and a child
    // may come later in the list. When the loop reaches that child it sets other fields only, so
    // the parent survives.
    model->nodes.resize(m.nodes.size());
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const auto& n = m.nodes[i];
        NodeData& d = model->nodes[i];
        d.name = n.name;
        d.mesh = n.mesh;
        // An absent transform part is an empty array in tinygltf, and the field then keeps its
        // default. glTF orders rotations x, y, z, w, while glm::quat takes w first.
        if (n.translation.size() == 3)
            d.position = {-float(n.translation[0]), float(n.translation[1]), float(n.translation[2])};
        // Mirroring x turns a rotation (x, y, z, w) into (x, -y, -z, w).
        if (n.rotation.size() == 4)
            d.rotation = glm::quat(float(n.rotation[3]), float(n.rotation[0]), -float(n.rotation[1]),
                                   -float(n.rotation[2]));
        if (n.scale.size() == 3) d.scale = {float(n.scale[0]), float(n.scale[1]), float(n.scale[2])};
        for (int child : n.children)
            if (child >= 0 && static_cast<std::size_t>(child) < m.nodes.size())
                model->nodes[static_cast<std::size_t>(child)].parent = static_cast<int>(i);
    }
    return model;
}

std::shared_ptr<const GltfModel> GltfModel::Load(const std::string& assetPath) {
    // Weak references let a model be freed once its last user drops it; the entry then fails to
    // lock and the file is read again.
    static std::map<std::string, std::weak_ptr<const GltfModel>> cache;
    if (auto it = cache.find(assetPath); it != cache.end())
        if (auto m = it->second.lock()) return m;
    auto file = Assets::Resolve(assetPath);
    if (!file) {
        Log::Error("[Assets] [glTF] Missing model " + assetPath);
        return nullptr;
    }
    std::ifstream in(*file, std::ios::binary);
    // A file that can't be opened yields no bytes, which FromMemory rejects as too short.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto model = FromMemory(bytes, assetPath, &error);
    if (!model) {
        Log::Error("[Assets] [glTF] Can't read " + assetPath + ": " + error);
        return nullptr;
    }
    // Assignment replaces an expired entry, where emplace would keep it. Failures aren't stored,
    // so a later call tries again.
    cache[assetPath] = model;
    return model;
}

}  // namespace engine
