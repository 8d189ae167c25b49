/*
 * Draws the UI as indexed triangles from one program, one vertex layout and two buffers that are
 * refilled on each non-empty Draw. Build fills the batch on the CPU; Draw uploads its vertices and
 * indices, then issues one call per command that has indices. Init must have run with a GL context
 * current, because Draw relies on the attribute layout recorded in the vertex array. Clipping,
 * rounded corners, rings and radial fills are worked out per fragment from vertex attributes, so
 * commands differ only in texture and index range.
 */
#include "engine/render/GlUiPass.h"

#include "engine/render/GlResources.h"
#include "engine/ui/UiSystem.h"

namespace engine::gl {
namespace {

// Positions are in pixels and map 0..uScreen to -1..1 without a flip, so y grows upwards: x = 200
// on a screen 800 wide becomes -0.5. The same pixel position goes on in vPixel for the clip test.
const char* kUiVs = R"(
precision highp float;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aRectPos;
layout(location = 4) in vec2 aRectHalf;
layout(location = 5) in vec4 aShape;
layout(location = 6) in vec4 aClip;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vRectPos;
out vec2 vRectHalf;
out vec4 vShape;
out vec4 vClip;
out vec2 vPixel;
void main() {
    vUv = aUv;
    vColor = aColor;
    vRectPos = aRectPos;
    vRectHalf = aRectHalf;
    vShape = aShape;
    vClip = aClip;
    vPixel = aPos;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vShape holds the corner radius, the width of the soft edge, the kind and a kind-specific amount.
// A kind up to 0.5 is a plain textured quad, around 1 a rounded box, around 2 a radial fill and
// above 2.5 a ring. The distance d is negative inside the shape, and alpha is one half exactly on
// the border. For a radial fill, an amount of 0.25 keeps the first quarter turn and -0.25 keeps
// the last.
const char* kUiFs = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec2 vRectPos;
in vec2 vRectHalf;
in vec4 vShape;
in vec4 vClip;
in vec2 vPixel;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    if (vPixel.x < vClip.x || vPixel.y < vClip.y || vPixel.x > vClip.z || vPixel.y > vClip.w) discard;
    vec4 c = texture(uTex, vUv) * vColor;
    if (vShape.z > 0.5) {
        float r = vShape.x;
        vec2 q = abs(vRectPos) - vRectHalf + vec2(r);
        float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
        // A ring keeps the band of width vShape.w inside the border.
        if (vShape.z > 2.5) d = abs(d + 0.5 * vShape.w) - 0.5 * vShape.w;
        float a = clamp(0.5 - d / vShape.y, 0.0, 1.0);
        if (vShape.z > 1.5 && vShape.z < 2.5) {
            // Radial fill clockwise from the top.
            float ang = atan(vRectPos.x, vRectPos.y);
            float t = (ang < 0.0 ? ang + 6.2831853 : ang) / 6.2831853;
            // A negative amount fills the end of the turn instead of its start.
            if (vShape.w >= 0.0 ? t > vShape.w : t < 1.0 + vShape.w) a = 0.0;
        }
        c.a *= a;
    }
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

}  // namespace

void UiPass::Init() {
    program_ = BuildProgram("UI", kUiVs, kUiFs);
    screen_ = glGetUniformLocation(program_, "uScreen");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTex"), 0);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The index buffer binding is stored in the vertex array, so it has to be made while vao_ is
    // bound. The attribute pointers below likewise capture the vbo_ bound at that moment.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei s = sizeof(UiVertex);
    auto attrib = [&](GLuint index, GLint size, GLenum type, GLboolean norm, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, norm, s, reinterpret_cast<void*>(offset));
    };
    attrib(0, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, position));
    attrib(1, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, uv));
    // Normalised bytes: 255 reaches the shader as 1.0.
    attrib(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(UiVertex, color));
    attrib(3, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, rectPos));
    attrib(4, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, rectHalf));
    attrib(5, 4, GL_FLOAT, GL_FALSE, offsetof(UiVertex, shape));
    attrib(6, 4, GL_FLOAT, GL_FALSE, offsetof(UiVertex, clip));
    glBindVertexArray(0);
    // Zero capacities make the first non-empty Draw allocate both buffers.
    vboCapacity_ = iboCapacity_ = 0;
}

void UiPass::Build() {
    UiSystem::Build(batch_);
}

void UiPass::Draw(int width, int height, FrameStats& stats) {
    glViewport(0, 0, width, height);
    // This state is set before the early return, so it is left behind even when there is nothing
    // to draw.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the target: 0.5 over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (batch_.Indices().empty() || !program_) return;
    glUseProgram(program_);
    glUniform2f(screen_, float(width), float(height));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t vbytes = batch_.Vertices().size() * sizeof(UiVertex);
    const std::size_t ibytes = batch_.Indices().size() * 4;
    if (vbytes > vboCapacity_) {
        // Twice the need is reserved, so a slowly growing UI does not reallocate each frame: 10000
        // bytes reserve 20000. The old contents are dropped, which is fine because the full batch
        // is uploaded next.
        vboCapacity_ = vbytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), batch_.Vertices().data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    if (ibytes > iboCapacity_) {
        iboCapacity_ = ibytes * 2;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(iboCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), batch_.Indices().data());
    for (const UiDrawCommand& cmd : batch_.Commands()) {
        if (!cmd.indexCount) continue;
        BindTexture(cmd.texture, 0);
        // indexStart counts indices while GL wants a byte offset, so a start of 6 becomes 24.
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(std::size_t(cmd.indexStart) * 4));
        ++stats.drawCalls;
        ++stats.uiDrawCalls;
    }
}

}  // namespace engine::gl
