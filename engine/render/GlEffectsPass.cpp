/*
 * Turns lines, particles and 3D texts into world-space triangles on the CPU, uploads them into one
 * vertex and one index buffer, and issues one draw for each non-empty range. The build steps
 * append to the shared verts_, indices_ and ranges_, so their call order is the draw order: lines,
 * blended particles, additive particles, texts. Init needs a current GL context and must run
 * before the first Draw. Draw sets culling and the blend function itself but leaves enabling
 * blending and the depth state to its caller.
 */
#include "engine/render/GlEffectsPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Node.h"
#include "engine/ui/UiAtlas.h"

namespace engine::gl {
namespace {
const PropertyId kMainTex = PropertyToId("_MainTex");

// A round spot, opaque in the middle and fading to nothing at the rim: particles read as puffs and
// sparks instead of squares.
std::shared_ptr<Texture> SoftDot() {
    constexpr int kSize = 32;
    auto t = std::make_shared<Texture>(kSize, kSize);
    t->wrap = Texture::Wrap::Clamp;
    t->name = "SoftDot";
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Samples at texel centres so the spot is symmetric: x = 0 gives -0.96875 and x = 31
            // gives +0.96875.
            const float dx = (float(x) + 0.5f) / kSize * 2.0f - 1.0f,
                        dy = (float(y) + 0.5f) / kSize * 2.0f - 1.0f;
            // Falls from 1 in the middle to 0 at the rim; the corners lie beyond it and would go
            // negative without the clamp.
            const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            // A smoothstep curve eases both ends: halfway out a is 0.5, the curve gives 0.5 and
            // alpha rounds from 127.5 to 128.
            const auto alpha = std::uint32_t(std::lround(255.0f * a * a * (3.0f - 2.0f * a)));
            t->SetPixel(x, y, 0xFFFFFF00u | alpha);
        }
    return t;
}
}  // namespace

void EffectsPass::Init() {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The index buffer binding is part of the vertex array's state, so the vertex array must be
    // bound first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    SetMeshAttribs();
    glBindVertexArray(0);
    // The new buffers have no storage yet; zero capacity makes the first Draw with geometry
    // allocate it.
    vboCapacity_ = iboCapacity_ = 0;
    // Room for 256 quads at 4 vertices and 6 indices each; the lists grow past that when needed.
    verts_.reserve(1024);
    indices_.reserve(1536);
    ranges_.reserve(32);
    plain_ = std::make_shared<Material>("Unlit");
    soft_ = std::make_shared<Material>("Unlit");
    soft_->SetTexture("_MainTex", SoftDot());
    text_ = std::make_shared<Material>("Unlit");
    // The atlas lives for the run; the material only points at it.
    text_->SetTexture("_MainTex",
                      std::shared_ptr<Texture>(std::shared_ptr<Texture>(), &UiAtlas::Get().GetTexture()));
}

void EffectsPass::Push(glm::vec3 p, glm::vec2 uv, glm::vec4 c) {
    MeshVertex v{};
    std::memcpy(v.pos, &p, sizeof(v.pos));
    v.nor[1] = 1.0f;
    std::memcpy(v.uv, &uv, sizeof(v.uv));
    std::memcpy(v.col, &c, sizeof(v.col));
    verts_.push_back(v);
}

// The corners must go round the quad, because its triangles 0-1-2 and 0-2-3 share the diagonal
// from q[0] to q[2]; q[0] takes uvMin and q[2] uvMax.
void EffectsPass::PushQuad(const glm::vec3 (&q)[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 c) {
    const auto b = std::uint32_t(verts_.size());
    Push(q[0], {uvMin.x, uvMin.y}, c);
    Push(q[1], {uvMax.x, uvMin.y}, c);
    Push(q[2], {uvMax.x, uvMax.y}, c);
    Push(q[3], {uvMin.x, uvMax.y}, c);
    for (std::uint32_t i : {b, b + 1, b + 2, b, b + 2, b + 3}) indices_.push_back(i);
}

void EffectsPass::BuildLines(const CameraFrame& f) {
    const std::size_t start = indices_.size();
    for (LineRenderer* l : LineRenderer::All()) {
        l->WorldPositions(linePoints_);
        auto& pts = linePoints_;
        // Closing a line of two points would only draw its single segment again. The extra point
        // goes into the scratch list.
        if (l->loop && pts.size() > 2) pts.push_back(pts.front());
        // With fewer than two points the loop does not run, so the division by size - 1 never
        // meets zero.
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            // Width and colour follow the point's index, not the distance along the line: with 5
            // points the second segment runs from 0.25 to 0.5 however long it is.
            const float t0 = float(i) / float(pts.size() - 1), t1 = float(i + 1) / float(pts.size() - 1);
            // A flat ribbon lies level, with its side at right angles to world up; the others turn
            // their face to the eye.
            const glm::vec3 across = l->flat ? glm::vec3(0.0f, 1.0f, 0.0f) : f.eye - pts[i];
            glm::vec3 side = glm::cross(pts[i + 1] - pts[i], across);
            // The cross product vanishes when two points coincide or the segment runs along
            // `across`, and normalizing it would then divide by zero.
            if (glm::length(side) < 1e-6f) continue;
            side = glm::normalize(side);
            const float w0 = glm::mix(l->startWidth, l->endWidth, t0) * 0.5f;
            const float w1 = glm::mix(l->startWidth, l->endWidth, t1) * 0.5f;
            const glm::vec4 c0 = glm::mix(l->startColor, l->endColor, t0);
            const glm::vec4 c1 = glm::mix(l->startColor, l->endColor, t1);
            const auto b = std::uint32_t(verts_.size());
            Push(pts[i] - side * w0, {0, 0}, c0);
            Push(pts[i] + side * w0, {1, 0}, c0);
            Push(pts[i + 1] + side * w1, {1, 1}, c1);
            Push(pts[i + 1] - side * w1, {0, 1}, c1);
            for (std::uint32_t k : {b, b + 1, b + 2, b, b + 2, b + 3}) indices_.push_back(k);
        }
    }
    if (indices_.size() > start) ranges_.push_back({start, indices_.size() - start, false, false});
}

void EffectsPass::BuildParticles(const CameraFrame& f) {
    // Built from the camera's own axes, so every particle quad is parallel to the screen.
    const glm::vec3 right = f.camera->GetTransform().Right(), up = f.camera->GetTransform().Up();
    // Every system's particles go into two draws, the blended ones and then the additive ones: they
    // share one soft spot, and a full room of cars smoking and sparking would otherwise cost a draw each.
    for (const bool additive : {false, true}) {
        const std::size_t start = indices_.size();
        for (ParticleSystem* ps : ParticleSystem::All()) {
            if (ps->additive != additive) continue;
            for (const auto& p : ps->Particles()) {
                if (!p.alive) continue;
                const float s = ps->SizeOf(p) * 0.5f;
                const glm::vec3 q[4] = {p.position + (-right - up) * s, p.position + (right - up) * s,
                                        p.position + (right + up) * s, p.position + (-right + up) * s};
                PushQuad(q, {0, 0}, {1, 1}, ps->ColorOf(p));
            }
        }
        if (indices_.size() > start)
            ranges_.push_back({start, indices_.size() - start, additive, false, true});
    }
}

void EffectsPass::BuildTexts(const CameraFrame& f) {
    const std::size_t start = indices_.size();
    for (TextMesh* t : TextMesh::All()) {
        // The mask keeps the shift inside 32 bits: layer 33 tests bit 1.
        if (!(f.camera->CullingMask() & (1u << unsigned(t->GetNode().Layer() & 31)))) continue;
        quads_.clear();
        t->BuildQuads(quads_);
        for (const auto& q : quads_) PushQuad(q.corners, q.uvMin, q.uvMax, t->color);
    }
    if (indices_.size() > start) ranges_.push_back({start, indices_.size() - start, false, true});
}

void EffectsPass::Draw(const CameraFrame& f, Programs& programs, std::vector<unsigned>& stamps,
                       FrameStats& stats) {
    verts_.clear();
    indices_.clear();
    ranges_.clear();
    BuildLines(f);
    BuildParticles(f);
    BuildTexts(f);
    // Leaves before the first GL call, so a camera without effects changes no GL state.
    if (indices_.empty()) return;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t vbytes = verts_.size() * sizeof(MeshVertex), ibytes = indices_.size() * 4;
    // Capacities are in bytes and grow to twice the need: 10 KB of vertices allocates 20 KB, so
    // slightly more next time fits without new storage. They never shrink during drawing.
    if (vbytes > vboCapacity_) {
        vboCapacity_ = vbytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), verts_.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    if (ibytes > iboCapacity_) {
        iboCapacity_ = ibytes * 2;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(iboCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), indices_.data());
    // The vertices are already in world space, so the instance matrix must change nothing.
    SetIdentityInstance();
    // UiAtlas::Reset makes a new texture (tests do); the text material follows it.
    if (text_->GetTexture(kMainTex) != UiAtlas::Get().TexturePtr())
        text_->SetTexture(kMainTex, UiAtlas::Get().TexturePtr());
    // All three materials name the same shader, so one program serves every range and only
    // material values change between draws.
    const int unlit = plain_->ShaderId();
    const Program& p = programs.Get(unlit);
    // A negative id would become a huge index as std::size_t, so it is raised to slot 0.
    UseProgram(p, f, stamps, std::size_t(std::max(unlit, 0)));
    // A ribbon's winding depends on where the eye is, and a flat one can be seen from below, so
    // both sides are drawn.
    glDisable(GL_CULL_FACE);
    const Material* bound = nullptr;
    for (const Range& r : ranges_) {
        const Material* m = r.text ? text_.get() : r.soft ? soft_.get() : plain_.get();
        // Neighbouring ranges often share a material, as the two particle ranges do, and then it
        // is not applied again.
        if (m != bound) {
            Programs::Apply(p, programs.Resolve(*m, unlit));
            bound = m;
        }
        glBlendFunc(GL_SRC_ALPHA, r.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        // GL takes the offset in bytes: a range starting at index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, GLsizei(r.count), GL_UNSIGNED_INT, reinterpret_cast<void*>(r.start * 4));
        ++stats.drawCalls;
    }
}

}  // namespace engine::gl
