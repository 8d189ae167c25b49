#include "engine/render/GlShadowPass.h"

#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GlResources.h"
#include "engine/scene/Node.h"

namespace engine::gl {
namespace {

const char* kDepthVs = R"(
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (aModel * vec4(aPos, 1.0)); }
)";

const char* kDepthFs = R"(
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// How far in front of and behind the covered square casters and receivers may stand, in metres.
constexpr float kDepthReach = 120.0f;

void Storage(int size) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
}

}  // namespace

void ShadowPass::Init() {
    texture_ = fbo_ = program_ = 0;
    size_ = 0;
    drawn_ = 0;
    placed_ = false;
    failed_ = false;
    // A 1 x 1 map that is always bound, so a shadow sampler never reads a missing texture.
    glGenTextures(1, &texture_);
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, texture_);
    Storage(1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
}

bool ShadowPass::Resize(int size) {
    if (size == size_ && fbo_) return true;
    drawn_ = 0;  // the new storage holds nothing yet
    if (!program_) {
        program_ = BuildProgram("ShadowDepth", kDepthVs, kDepthFs);
        if (!program_) return false;
        viewProj_ = glGetUniformLocation(program_, "uViewProj");
    }
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, texture_);
    Storage(size);
    glActiveTexture(GL_TEXTURE0);
    if (!fbo_) glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    // Depth only: no colour is written or read.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        Log::Error("[Render] The shadow map of " + std::to_string(size) + "x" + std::to_string(size) +
                   " cannot be made; the scene draws without it");
        return false;
    }
    size_ = size;
    return true;
}

void ShadowPass::Render(CameraFrame& f, int size, float radius, MeshPass& casters, FrameStats& stats) {
    f.shadowTexel = 0.0f;
    if (size <= 0 || failed_ || !f.camera) return;
    if (!Resize(size)) {
        failed_ = true;  // said once; no retry every frame
        return;
    }
    // The light looks along -lightDir; its square is centred a little ahead of the camera, where the
    // player looks, and snapped to whole texels in the light's own plane.
    const Transform& view = f.camera->GetTransform();
    const glm::vec3 centre = view.Position() + view.Forward() * (radius * 0.5f);
    const glm::vec3 dir = -glm::normalize(f.lightDir);
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 rotation = glm::lookAt(glm::vec3(0.0f), dir, up);
    glm::vec3 c = glm::vec3(rotation * glm::vec4(centre, 1.0f));
    const float texel = 2.0f * radius / float(size);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // The square follows the view in steps of an eighth of its size: a swaying or slowly turning
    // camera keeps it, and with it the map, where it is.
    if (placed_ && glm::length(glm::vec2(c - centre_)) < radius * 0.125f &&
        std::abs(c.z - centre_.z) < radius * 0.125f)
        c = centre_;
    centre_ = c;
    placed_ = true;
    const glm::mat4 projection = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                            -c.z - kDepthReach, -c.z + kDepthReach);
    const glm::mat4 lightViewProj = projection * rotation;
    casters.CollectCasters(lightViewProj, f.camera->CullingMask());
    // Clip space to texture coordinates and depth 0..1.
    const glm::mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    f.shadowMatrix = bias * lightViewProj;
    f.shadowTexel = 1.0f / float(size);
    std::uint64_t signature = casters.Signature();
    for (int i = 0; i < 16; ++i) {
        const float v = glm::value_ptr(lightViewProj)[i];
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        signature = (signature ^ bits) * 1099511628211ull;
    }
    signature |= 1;                   // never 0, which means nothing drawn
    if (signature == drawn_) return;  // the map already shows exactly this
    drawn_ = signature;

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Both faces cast (thin panels and open meshes too); the offset keeps lit surfaces off themselves.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(program_);
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    const std::size_t before = stats.drawCalls;
    casters.DrawDepth(stats);
    stats.shadowDrawCalls += stats.drawCalls - before;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShadowPass::Bind() const {
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine::gl
