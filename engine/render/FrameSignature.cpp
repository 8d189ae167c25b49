/*
 * Folds the state that decides a frame's picture into one 64-bit number, so two frames can be
 * compared without keeping a copy of either. FrameSignature feeds the size, cameras, scene objects
 * and UI to one running Hasher in a fixed order, and that order counts as much as the values.
 * Meshes and textures enter through their version counters, so an edit that leaves the version
 * alone does not show in the result.
 */
#include "engine/render/FrameSignature.h"

#include <cstring>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PoseInterpolation.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/Node.h"
#include "engine/ui/UiBatch.h"

namespace engine {
namespace {

// FNV-1a over raw bytes: fast enough for a few hundred kilobytes a frame and good enough to tell frames
// apart (a missed change costs one stale frame until the next change; see the periodic redraw).
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Hashes the object's own bytes, so pass plain values only. A string or vector would add its
    // internal pointers instead of its contents, which is why those go through Bytes.
    template <class T>
    void Add(const T& v) {
        Bytes(&v, sizeof(T));
    }
};

void AddMaterial(Hasher& h, const Material* m) {
    // The address goes in even when null, so swapping a material for another with equal versions
    // still changes the input.
    h.Add(m);
    if (!m) return;
    h.Add(m->Version());
    h.Add(m->TextureVersions());
}

}  // namespace

std::uint64_t FrameSignature(const std::vector<Camera*>& cameras, const UiBatch& ui, int width, int height) {
    Hasher h;
    h.Add(width);
    h.Add(height);
    h.Add(ShaderLibrary::Revision());  // a program registered or replaced
    for (const Camera* c : cameras) {
        h.Add(c->GetTransform().LocalToWorld());
        h.Add(c->Viewport());
        h.Add(c->BackgroundColor());
        h.Add(c->Clear());
        h.Add(c->CullingMask());
        // The constant argument is enough here, because the real target size is already in the
        // hash.
        h.Add(c->ProjectionMatrix(1.0f));
    }
    // Without a camera no scene object is hashed, so movement in the scene cannot force a redraw
    // of a UI-only screen.
    if (!cameras.empty()) {
        for (const Light* l : Light::All()) {
            h.Add(l->GetTransform().LocalToWorld());
            h.Add(l->color);
            h.Add(l->intensity);
            h.Add(l->range);
            h.Add(l->type);
        }
        h.Add(RenderSettings::AmbientColor());
        h.Add(RenderSettings::FogColor());
        h.Add(RenderSettings::FogDensity());
        for (const MeshRenderer* r : MeshRenderer::All()) {
            const Mesh* mesh = r->GetMesh().get();
            // Hashed before the null check, so a renderer that gains or loses its mesh is noticed.
            h.Add(mesh);
            if (!mesh) continue;
            h.Add(mesh->Version());
            h.Add(r->GetNode().Layer());
            h.Add(PoseInterpolation::DrawMatrix(r->GetNode()));
            for (const auto& m : r->Materials()) AddMaterial(h, m.get());
        }
        for (const LineRenderer* l : LineRenderer::All()) {
            h.Add(l->GetTransform().LocalToWorld());
            h.Bytes(l->positions.data(), l->positions.size() * sizeof(glm::vec3));
            h.Add(l->startWidth);
            h.Add(l->endWidth);
            h.Add(l->startColor);
            h.Add(l->endColor);
            h.Add(l->loop);
        }
        for (const ParticleSystem* ps : ParticleSystem::All())
            for (const auto& p : ps->Particles())
                if (p.alive) {
                    h.Add(p.position);
                    h.Add(ps->SizeOf(p));
                    h.Add(ps->ColorOf(p));
                }
        for (const TextMesh* t : TextMesh::All()) {
            h.Add(t->GetTransform().LocalToWorld());
            h.Bytes(t->text.data(), t->text.size());
            h.Add(t->color);
            h.Add(t->characterSize);
        }
    }
    h.Bytes(ui.Vertices().data(), ui.Vertices().size() * sizeof(UiVertex));
    h.Bytes(ui.Indices().data(), ui.Indices().size() * sizeof(std::uint32_t));
    for (const UiDrawCommand& c : ui.Commands()) {
        // The pointer tells which texture is used, the version below whether its contents changed.
        h.Add(c.texture);
        h.Add(c.indexStart);
        h.Add(c.indexCount);
        if (c.texture) h.Add(c.texture->Version());
    }
    return h.h;
}

}  // namespace engine
