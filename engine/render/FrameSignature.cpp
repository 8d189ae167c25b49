/*
 * Answers whether a new frame would look like the one already drawn, in two halves. FrameSignature
 * folds settings, version numbers and raw bytes into one 64-bit hash in a fixed order, leaving out
 * the camera's view and the mesh renderers' matrices. Those are covered by ScreenDrift, which
 * projects mesh bounds with the old and the new matrices and measures the shift in pixels.
 * DrawnPoses::Remember has to run for a drawn frame before ScreenDrift can compare against it,
 * since both walk MeshRenderer::All() by index.
 */
#include "engine/render/FrameSignature.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PoseInterpolation.h"
#include "engine/render/ReflectionProbe.h"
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
    // Hashes the value's own bytes, so T must hold its content directly. A std::string or
    // std::vector would hash its bookkeeping instead of its elements, which is why those go
    // through Bytes.
    template <class T>
    void Add(const T& v) {
        Bytes(&v, sizeof(T));
    }
};

void AddMaterial(Hasher& h, const Material* m) {
    // The pointer goes in before the null check, so an empty slot still counts and the slots
    // {null, A} and {A, null} hash differently.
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
        h.Add(c);
        h.Add(c->Viewport());
        h.Add(c->BackgroundColor());
        h.Add(c->Clear());
        h.Add(c->CullingMask());
        // The same argument of 1 each time, so this changes only with the camera's own projection;
        // the real width and height are hashed above.
        h.Add(c->ProjectionMatrix(1.0f));
    }
    // Without a camera no 3D is seen, so scene changes behind a pure UI screen leave the hash as
    // it was.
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
        h.Add(RenderSettings::SkyZenith());
        h.Add(RenderSettings::SkyHorizon());
        h.Add(RenderSettings::SkyGround());
        h.Add(RenderSettings::Exposure());
        // The reflections' room: another probe, or the same one refreshed, changes every glossy surface.
        const ReflectionProbe* probe = ReflectionProbe::Active();
        h.Add(probe);
        if (probe) {
            h.Add(probe->Revision());
            h.Add(probe->GetTransform().Position());
        }
        for (const MeshRenderer* r : MeshRenderer::All()) {
            const Mesh* mesh = r->GetMesh().get();
            h.Add(r);
            h.Add(mesh);
            // Its pointer and the null mesh are already hashed, so giving it a mesh later still
            // changes the result.
            if (!mesh) continue;
            h.Add(mesh->Version());
            h.Add(r->GetNode().Layer());
            for (const auto& m : r->Materials()) AddMaterial(h, m.get());
        }
        // ScreenDrift looks at mesh renderers only, so lines, particles and texts hash their exact
        // placement and the slightest move counts as a change.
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
        h.Add(c.texture);
        h.Add(c.indexStart);
        h.Add(c.indexCount);
        // The pointer stays the same when a texture's pixels are replaced in place; the version
        // tells the two apart.
        if (c.texture) h.Add(c.texture->Version());
    }
    return h.h;
}

// Entry i of both lists belongs to the same renderer; ScreenDrift relies on that pairing.
void DrawnPoses::Remember() {
    renderers.clear();
    models.clear();
    for (const MeshRenderer* r : MeshRenderer::All()) {
        renderers.push_back(r);
        models.push_back(PoseInterpolation::DrawMatrix(r->GetNode()));
    }
}

// Returns `enough` as soon as the two moments cannot be compared, which makes the caller see a
// visible change.
float ScreenDrift(const DrawnPoses& before, const glm::mat4& viewBefore, const glm::mat4& viewNow, int width,
                  int height, float enough) {
    const auto& all = MeshRenderer::All();
    if (all.size() != before.renderers.size()) return enough;
    // Normalized coordinates span 2 units across the view, so half the size turns them into
    // pixels: at width 1280 a shift of 0.01 is 6.4 pixels.
    const glm::vec2 half(float(width) * 0.5f, float(height) * 0.5f);
    const auto onScreen = [](glm::vec2 q) { return std::abs(q.x) <= 1.05f && std::abs(q.y) <= 1.05f; };
    float most = 0.0f;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const MeshRenderer* r = all[i];
        // The remembered pointers are only compared, never followed, so a renderer that has gone
        // since is not read.
        if (r != before.renderers[i]) return enough;
        const Mesh* mesh = r->GetMesh().get();
        if (!mesh) continue;
        const glm::mat4 from = viewBefore * before.models[i];
        const glm::mat4 to = viewNow * PoseInterpolation::DrawMatrix(r->GetNode());
        const Bounds b = mesh->LocalBounds();
        // Each bit of the number picks min or max on one axis: corner 5, binary 101, is max.x,
        // min.y, max.z.
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec4 p((corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y,
                              (corner & 4) ? b.max.z : b.min.z, 1.0f);
            const glm::vec4 a = from * p, c = to * p;
            if (a.w <= 1e-4f && c.w <= 1e-4f) continue;  // behind the camera both times
            // The corner crossed the eye's plane, where dividing by w gives no usable screen
            // position.
            if (a.w <= 1e-4f || c.w <= 1e-4f) return enough;
            const glm::vec2 qa = glm::vec2(a) / a.w, qc = glm::vec2(c) / c.w;
            // A corner off the screen both times moves nothing that is seen (a floor reaching far behind).
            if (!onScreen(qa) && !onScreen(qc)) continue;
            const glm::vec2 shift = (qc - qa) * half;
            // The larger axis counts, not the diagonal: a shift of (3, 4) pixels is 4, not 5.
            most = std::max(most, std::max(std::abs(shift.x), std::abs(shift.y)));
            if (most >= enough) return most;
        }
    }
    return most;
}

}  // namespace engine
