/*
 * Lets the scene be drawn at fewer pixels than the window and enlarges it afterwards. Begin picks
 * the size, has Resize build the framebuffers when that size changed, and binds the one to draw
 * into; End resolves multisampling, stretches the colour texture over the window with one triangle
 * and leaves the window bound. The two are used as a pair each frame, and offscreen_ tells End
 * what Begin chose. When a target cannot be made, failed_ keeps the scene in the window until Init
 * runs again.
 */
#include "engine/render/GlSceneTarget.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/GlResources.h"

namespace engine::gl {
namespace {

// One triangle that covers the window, made from the vertex number alone (no buffer).
const char* kStretchVs = R"(
precision highp float;
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The stretch sharpens what it enlarges (a light unsharp mask over the four neighbours), so a scene
// drawn at a lower scale keeps crisp edges instead of looking soft.
const char* kStretchFs = R"(
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 fragColor;
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    vec3 around = texture(uScene, vUv + vec2(uTexel.x, 0.0)).rgb + texture(uScene, vUv - vec2(uTexel.x, 0.0)).rgb +
                  texture(uScene, vUv + vec2(0.0, uTexel.y)).rgb + texture(uScene, vUv - vec2(0.0, uTexel.y)).rgb;
    fragColor = vec4(clamp(c + (c - around * 0.25) * 0.6, 0.0, 1.0), 1.0);
}
)";

// Zero samples makes plain storage. The new renderbuffer stays bound.
GLuint MakeRenderbuffer(GLenum format, int samples, glm::ivec2 size) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.x, size.y);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
    return rb;
}

}  // namespace

void SceneTarget::Init() {
    // Only zeroed: the old numbers belong to an earlier context and could name other objects in
    // this one.
    fbo_ = colour_ = depth_ = msFbo_ = msColour_ = msDepth_ = program_ = vao_ = 0;
    size_ = glm::ivec2(0);
    offscreen_ = failed_ = false;
    // The window's own multisampling, kept for the offscreen scene so edges look the same at any scale.
    GLint samples = 0, maxSamples = 0;
    // GL_SAMPLES describes the bound framebuffer, so the window has to be bound for the query.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetIntegerv(GL_SAMPLES, &samples);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = std::clamp(int(samples), 0, int(maxSamples));
}

// Rounds to the nearest pixel: 1280 x 720 at 0.75 gives 960 x 540. Scales above 1 count as 1, and
// scale 0 gives 1 x 1.
glm::ivec2 SceneTarget::SizeFor(int width, int height, float scale) {
    scale = std::clamp(scale, 0.0f, 1.0f);
    return {std::max(1, int(std::lround(float(width) * scale))),
            std::max(1, int(std::lround(float(height) * scale)))};
}

// The program and its vertex array stay, as they do not depend on the size.
void SceneTarget::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
    if (colour_) glDeleteTextures(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (msColour_) glDeleteRenderbuffers(1, &msColour_);
    if (msDepth_) glDeleteRenderbuffers(1, &msDepth_);
    fbo_ = colour_ = depth_ = msFbo_ = msColour_ = msDepth_ = 0;
    size_ = glm::ivec2(0);
}

bool SceneTarget::Resize(glm::ivec2 size) {
    if (size == size_ && fbo_) return true;
    Release();
    // Built on the first offscreen frame and reused for later sizes. A failure here returns before
    // any target exists.
    if (!program_) {
        program_ = BuildProgram("SceneStretch", kStretchVs, kStretchFs);
        if (!program_) return false;
        sceneUniform_ = glGetUniformLocation(program_, "uScene");
        texelUniform_ = glGetUniformLocation(program_, "uTexel");
        // It holds no attributes, but a core profile refuses to draw without a bound vertex array.
        glGenVertexArrays(1, &vao_);
    }
    glGenTextures(1, &colour_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The sharpening reads one texel to each side; clamping keeps border pixels from picking up
    // the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    bool ok = true;
    if (samples_ > 0) {
        // The scene draws multisampled and is resolved into the texture before it is stretched.
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Depth is needed only where the scene draws. The resolve copies colour alone, so fbo_
        // gets no depth buffer in this branch.
        msColour_ = MakeRenderbuffer(GL_RGBA8, samples_, size);
        msDepth_ = MakeRenderbuffer(GL_DEPTH_COMPONENT24, samples_, size);
        glGenFramebuffers(1, &msFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColour_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    } else {
        depth_ = MakeRenderbuffer(GL_DEPTH_COMPONENT24, 0, size);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    // Checks the framebuffer bound last, msFbo_ or fbo_, and keeps an earlier failure of the
    // resolve target.
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        Log::Error("[Render] The scene's offscreen target of " + std::to_string(size.x) + "x" +
                   std::to_string(size.y) + " cannot be made; the scene draws at the window's size");
        // Frees the half-built objects and zeroes size_, so nothing later takes them for a usable
        // target.
        Release();
        return false;
    }
    size_ = size;
    return true;
}

glm::ivec2 SceneTarget::Begin(int width, int height, float scale) {
    const glm::ivec2 size = SizeFor(width, height, scale);
    // Compares pixels, not scales: 100 x 100 at 0.999 rounds back to 100 x 100 and draws straight
    // into the window.
    offscreen_ = !failed_ && (size.x < width || size.y < height);
    if (offscreen_ && !Resize(size)) {
        failed_ = true;  // said once; no retry every frame
        offscreen_ = false;
    }
    if (!offscreen_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return {width, height};
    }
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_ ? msFbo_ : fbo_);
    // Cameras may not cover the whole target; what they leave shows the window's empty colour.
    glViewport(0, 0, size.x, size.y);
    // The clear obeys the scissor box and the depth mask, so both are reset to reach the whole
    // target.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.08f, 0.09f, 0.13f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return size;
}

void SceneTarget::End(int width, int height, std::size_t& drawCalls) {
    if (!offscreen_) return;
    if (msFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
        // A multisampled blit needs source and destination of equal size, so the enlarging is left
        // to the triangle below.
        glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    // The triangle winds counter-clockwise while DrawCamera makes clockwise the front, so culling
    // would remove it.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glUniform1i(sceneUniform_, 0);
    // The size of one scene pixel in texture coordinates, 1/960 across for a 960 wide scene.
    glUniform2f(texelUniform_, 1.0f / float(size_.x), 1.0f / float(size_.y));
    glBindVertexArray(vao_);
    // Vertex numbers 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3); the part inside the window has
    // uv from 0 to 1.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++drawCalls;
    // A second End without a new Begin then does nothing.
    offscreen_ = false;
}

}  // namespace engine::gl
