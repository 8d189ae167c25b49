/*
 * Turns the scene's mesh renderers into instanced GL draws, for colour passes and for depth alone.
 * Both ways of collecting fill the same queues, poses and instance buffer, so a collection
 * replaces the one before it and has to be drawn before the next. After sorting, the instances are
 * written in queue order, opaque first and transparent behind them. A run of equal items in a
 * queue is therefore one unbroken range of the buffer, and a draw needs only the range's start and
 * length.
 */
#include "engine/render/GlMeshPass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PoseInterpolation.h"
#include "engine/scene/Node.h"

namespace engine::gl {

// Uniform values stay with a GL program, so `stamps` remembers per program which camera's values
// it holds and the upload is skipped when that camera is still the current one. New entries start
// at 0, so a frame's stamp has to differ from 0 or a program's first use would pass for up to
// date.
void UseProgram(const Program& p, const CameraFrame& f, std::vector<unsigned>& stamps, std::size_t index) {
    glUseProgram(p.id);
    if (stamps.size() <= index) stamps.resize(index + 1, 0);  // grows only when programs are added
    if (stamps[index] == f.stamp) return;
    stamps[index] = f.stamp;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
    glUniform3fv(p.eye, 1, glm::value_ptr(f.eye));
    glUniform3fv(p.lightDir, 1, glm::value_ptr(f.lightDir));
    glUniform3fv(p.lightColor, 1, glm::value_ptr(f.lightColor));
    glUniform3fv(p.ambient, 1, glm::value_ptr(f.ambient));
    glUniform4fv(p.pointPos, 4, glm::value_ptr(f.pointPos[0]));
    glUniform4fv(p.pointColor, 4, glm::value_ptr(f.pointColor[0]));
    glUniform1i(p.pointCount, f.pointCount);
    glUniform3fv(p.fogColor, 1, glm::value_ptr(f.fogColor));
    glUniform1f(p.fogDensity, f.fogDensity);
    glUniform1f(p.time, f.time);
    glUniform1f(p.exposure, f.exposure);
    glUniform3fv(p.skyZenith, 1, glm::value_ptr(f.skyZenith));
    glUniform3fv(p.skyHorizon, 1, glm::value_ptr(f.skyHorizon));
    glUniform3fv(p.skyGround, 1, glm::value_ptr(f.skyGround));
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(f.shadowMatrix));
    glUniform1f(p.shadowTexel, f.shadowTexel);
    glUniform1f(p.envCapture, f.envCapture ? 1.0f : 0.0f);
}

// Needs a current context. The capacity of 0 makes the first Upload with instances allocate the
// buffer's storage.
void MeshPass::Init() {
    glGenBuffers(1, &instanceBuffer_);
    instanceCapacity_ = 0;
    opaque_.reserve(256);
    transparent_.reserve(64);
    poses_.reserve(256);
    instances_.reserve(256);
}

namespace {

// The six planes of the camera's view volume (inward normals in xyz, offset in w) from its view and
// projection matrix (GL clip space).
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& viewProj) {
    // glm stores columns, so the transpose makes t[i] the matrix's row i. A point is inside when
    // -w <= x <= w in clip space; the left side, x + w >= 0, is row 3 plus row 0 applied to the
    // point, and the other planes follow the same way.
    const glm::mat4 t = glm::transpose(viewProj);
    std::array<glm::vec4, 6> planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                       t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // Unit normals make w a distance in world units; the floor keeps a degenerate matrix from
    // dividing by zero.
    for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
    return planes;
}

// Whether the box `local` placed by `model` lies wholly outside one of the planes.
bool OutsideView(const std::array<glm::vec4, 6>& planes, const Bounds& local, const glm::mat4& model) {
    // Example: half sizes (1, 2, 3) turned a quarter about y give a world extent of (3, 2, 1).
    const glm::vec3 centre = glm::vec3(model * glm::vec4(local.Center(), 1.0f));
    const glm::vec3 half = local.Size() * 0.5f;
    const glm::mat3 m(model);
    // The world box around the placed one: each world axis gathers the local half sizes it sees.
    const glm::vec3 extent(glm::abs(m[0]) * half.x + glm::abs(m[1]) * half.y + glm::abs(m[2]) * half.z);
    for (const glm::vec4& p : planes) {
        const glm::vec3 n(p);
        // The last term is how far the box reaches along the normal, so the sum is the distance of
        // its innermost corner. With n = (1, 0, 0), w = 10 and a reach of 3, a centre at x = -12
        // gives 1 and stays, one at -14 gives -1 and is out. A box beyond a corner of the view may
        // pass all six tests; that costs a draw but loses nothing visible.
        if (glm::dot(n, centre) + p.w + glm::dot(glm::abs(n), extent) < 0.0f) return true;
    }
    return false;
}

}  // namespace

void MeshPass::Collect(const CameraFrame& f, Programs& programs) {
    opaque_.clear();
    transparent_.clear();
    poses_.clear();
    culled_ = 0;
    const unsigned mask = f.cullingMask;
    const std::array<glm::vec4, 6> planes = FrustumPlanes(f.viewProj);
    for (MeshRenderer* r : MeshRenderer::All()) {
        Mesh* mesh = r->GetMesh().get();
        // `& 31` keeps the shift within the mask's 32 bits. Renderers dropped here are not counted
        // in culled_, which holds only those that fail the view test.
        if (!mesh || r->ShadowsOnly() || !(mask & (1u << unsigned(r->GetNode().Layer() & 31)))) continue;
        const glm::mat4 model = PoseInterpolation::DrawMatrix(r->GetNode());
        // What the camera cannot see costs no draw call (areas behind it, cars round the corner).
        if (OutsideView(planes, mesh->LocalBounds(), model)) {
            ++culled_;
            continue;
        }
        // The inverse transpose keeps normals perpendicular to their surface under uneven scale,
        // where the model matrix itself would tilt them.
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
        InstanceData pose;
        std::memcpy(pose.model, glm::value_ptr(model), sizeof(pose.model));
        std::memcpy(pose.normal, glm::value_ptr(normal), sizeof(pose.normal));
        // One pose serves all submeshes of the renderer. Items hold its index, which stays valid
        // when poses_ grows.
        const auto poseIndex = std::uint32_t(poses_.size());
        poses_.push_back(pose);
        // Measured to the node's origin, not to the centre of the bounds.
        const float d = glm::length(glm::vec3(model[3]) - f.eye);
        const auto& mats = r->Materials();
        for (std::size_t s = 0; s < mesh->SubMeshCount(); ++s) {
            // Submeshes beyond the material list reuse its last entry: three submeshes with two
            // materials take 0, 1, 1. With no materials the pointer stays null and Draw uses its
            // fallback.
            const Material* m = mats.empty() ? nullptr : mats[std::min(s, mats.size() - 1)].get();
            const int shader = m ? m->ShaderId() : programs.StandardId();
            const Item it{
                shader, m,        mesh, std::uint32_t(s), m ? m->RenderQueue() : Material::kQueueGeometry,
                d,      poseIndex};
            (m && m->IsTransparent() ? transparent_ : opaque_).push_back(it);
        }
    }
    // Opaque: state order, so equal draws sit together and become one instanced call; nearer first
    // within a run keeps some early depth rejection.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        // The render queue comes first because it is the order asked for. Comparing pointers gives
        // no meaningful order, but it does bring equal materials and meshes together, which is all
        // that batching needs.
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.shader != b.shader) return a.shader < b.shader;
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.sub != b.sub) return a.sub < b.sub;
        return a.dist < b.dist;
    });
    std::sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) {
        // Blending depends on what is already drawn, so distance, far to near, decides within a
        // queue and state changes are accepted.
        return a.queue != b.queue ? a.queue < b.queue : a.dist > b.dist;
    });
    // Has to follow both sorts, since the instance order copies the queue order.
    Upload();
}

// Uses only opaque_ and leaves transparent_ empty. Unlike Collect it accepts renderers that only
// cast shadows, and it does not count those outside the volume.
void MeshPass::CollectCasters(const glm::mat4& viewProj, unsigned mask) {
    opaque_.clear();
    transparent_.clear();
    poses_.clear();
    culled_ = 0;
    const std::array<glm::vec4, 6> planes = FrustumPlanes(viewProj);
    for (MeshRenderer* r : MeshRenderer::All()) {
        Mesh* mesh = r->GetMesh().get();
        if (!mesh || !r->CastShadows() || !(mask & (1u << unsigned(r->GetNode().Layer() & 31)))) continue;
        const glm::mat4 model = PoseInterpolation::DrawMatrix(r->GetNode());
        if (OutsideView(planes, mesh->LocalBounds(), model)) continue;
        InstanceData pose;
        std::memcpy(pose.model, glm::value_ptr(model), sizeof(pose.model));
        // Signature hashes whole instances, so leftover bytes here would change the hash of an
        // unchanged scene.
        std::memset(pose.normal, 0, sizeof(pose.normal));  // depth only: normals are not read
        const auto poseIndex = std::uint32_t(poses_.size());
        poses_.push_back(pose);
        const auto& mats = r->Materials();
        for (std::size_t s = 0; s < mesh->SubMeshCount(); ++s) {
            const Material* m = mats.empty() ? nullptr : mats[std::min(s, mats.size() - 1)].get();
            if (m && m->IsTransparent()) continue;  // glass and blobs let the light through
            // Shader, material, queue and distance are placeholders: DrawDepth groups by mesh and
            // submesh alone.
            opaque_.push_back({0, nullptr, mesh, std::uint32_t(s), 0, 0.0f, poseIndex});
        }
    }
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        return a.mesh != b.mesh ? a.mesh < b.mesh : a.sub < b.sub;
    });
    Upload();
}

// Each pass of the loop takes the longest run [i, end) with the same mesh and submesh and draws it
// in one call.
void MeshPass::DrawDepth(FrameStats& stats) {
    for (std::size_t i = 0; i < opaque_.size();) {
        const Item& it = opaque_[i];
        std::size_t end = i + 1;
        while (end < opaque_.size() && opaque_[end].mesh == it.mesh && opaque_[end].sub == it.sub) ++end;
        const GLuint vao = UploadMesh(*it.mesh, instanceBuffer_);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        PointInstances(i);
        const Mesh::SubMesh sm = it.mesh->GetSubMesh(it.sub);
        const auto count = GLsizei(end - i);
        // Indices are 32 bits wide, so the offset is in steps of four bytes: indexStart 36 begins
        // at byte 144.
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(std::size_t(sm.indexStart) * 4), count);
        ++stats.drawCalls;
        stats.triangles += std::size_t(sm.indexCount / 3) * std::size_t(count);
        i = end;
    }
    glBindVertexArray(0);
}

// Bytes are mixed in one after another, so order counts too. Mesh addresses are part of the hash,
// so it can be compared only within one run of the program. Materials are left out, which suits
// depth drawing.
std::uint64_t MeshPass::Signature() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const Item& it : opaque_) {
        // The version makes a mesh edited in place count as changed although its address is the
        // same.
        const std::uint64_t version = it.mesh->Version();
        mix(&it.mesh, sizeof(it.mesh));
        mix(&it.sub, sizeof(it.sub));
        mix(&version, sizeof(version));
    }
    if (!instances_.empty()) mix(instances_.data(), instances_.size() * sizeof(InstanceData));
    return h;
}

void MeshPass::Upload() {
    instances_.clear();
    for (const Item& it : opaque_) instances_.push_back(poses_[it.pose]);
    // Transparent instances start at opaque_.size(): after 10 opaque items, transparent item 2 is
    // instance 12. DrawTransparent passes that base.
    for (const Item& it : transparent_) instances_.push_back(poses_[it.pose]);
    if (instances_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const std::size_t bytes = instances_.size() * sizeof(InstanceData);
    // Doubling keeps a slowly growing scene from reallocating each frame: 1000 bytes against a
    // capacity of 800 allocate 2000.
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());
}

// Shared by both queues; `instanceBase` is where the queue's first item lies in the instance
// buffer. Program, culling and material are changed only where they differ from the previous run.
void MeshPass::Draw(std::vector<Item>& items, std::size_t instanceBase, bool transparent,
                    const CameraFrame& f, Programs& programs, std::vector<unsigned>& stamps,
                    FrameStats& stats) {
    static const Material fallback("Standard");
    // -2 matches no shader id, not even the negative one of an unknown shader, so the first item
    // sets its program.
    int currentShader = -2;
    const Material* currentMaterial = nullptr;
    bool cull = true;
    glEnable(GL_CULL_FACE);
    for (std::size_t i = 0; i < items.size();) {
        const Item& it = items[i];
        std::size_t end = i + 1;
        // Only neighbours merge, so the sorted order holds: transparent items A, A, B, A take
        // three calls.
        while (end < items.size() && items[end].shader == it.shader && items[end].material == it.material &&
               items[end].mesh == it.mesh && items[end].sub == it.sub)
            ++end;
        const Material& m = it.material ? *it.material : fallback;
        const int shader = it.material ? it.shader : programs.StandardId();
        const Program& p = programs.Get(shader);
        if (shader != currentShader) {
            UseProgram(p, f, stamps, std::size_t(std::max(shader, 0)));
            currentShader = shader;
            // Material uniforms belong to the program, so the same material has to be applied
            // again after a switch.
            currentMaterial = nullptr;
            if (p.cullBack != cull) {
                cull = p.cullBack;
                if (cull)
                    glEnable(GL_CULL_FACE);
                else
                    glDisable(GL_CULL_FACE);
            }
        }
        if (&m != currentMaterial) {
            const MaterialValues& values = programs.Resolve(m, shader);
            Programs::Apply(p, values);
            // Sets only the blend factors; enabling blending is left to the caller.
            if (transparent)
                glBlendFunc(GL_SRC_ALPHA,
                            values.blendDest == Material::kBlendOne ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            currentMaterial = &m;
        }
        const GLuint vao = UploadMesh(*it.mesh, instanceBuffer_);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        // Points the instance attributes at the run's first pose, so the draw's instance 0 reads
        // it.
        PointInstances(instanceBase + i);
        const Mesh::SubMesh sm = it.mesh->GetSubMesh(it.sub);
        const auto count = GLsizei(end - i);
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(std::size_t(sm.indexStart) * 4), count);
        ++stats.drawCalls;
        stats.instances += std::size_t(count);
        stats.triangles += std::size_t(sm.indexCount / 3) * std::size_t(count);
        i = end;
    }
    // The last program may have switched culling off; later passes get it back on.
    glEnable(GL_CULL_FACE);
}

void MeshPass::DrawOpaque(const CameraFrame& f, Programs& programs, std::vector<unsigned>& stamps,
                          FrameStats& stats) {
    Draw(opaque_, 0, false, f, programs, stamps, stats);
}

void MeshPass::DrawTransparent(const CameraFrame& f, Programs& programs, std::vector<unsigned>& stamps,
                               FrameStats& stats) {
    Draw(transparent_, opaque_.size(), true, f, programs, stamps, stats);
}

}  // namespace engine::gl
