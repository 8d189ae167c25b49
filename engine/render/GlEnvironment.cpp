/*
 * Keeps two cube maps for reflections, the sky and the room around the active probe, and redraws
 * each when its inputs change. Update compares a hash of the sky and the probe's identity,
 * revision and position with what was last drawn. The sky goes first because the room's surfaces
 * reflect it. Update ends by leaving one of the two maps bound on kEnvMapUnit for the draws that
 * follow. Both maps share one framebuffer, and once failed_ is set nothing is redrawn until Init
 * runs again.
 */
#include "engine/render/GlEnvironment.h"

#include <array>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/GlResources.h"
#include "engine/render/ReflectionProbe.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"

namespace engine::gl {
namespace {

// The world directions a cube face covers: face texel (s, t) in 0..1 looks along
// x * (2s - 1) + y * (2t - 1) + z, in GL's face order (+X, -X, +Y, -Y, +Z, -Z). Every face is a
// mirror image of a camera looking out, so triangles drawn into it wind the other way.
const std::array<glm::mat3, 6> kFaces = {
    glm::mat3(glm::vec3(0, 0, -1), glm::vec3(0, -1, 0), glm::vec3(1, 0, 0)),
    glm::mat3(glm::vec3(0, 0, 1), glm::vec3(0, -1, 0), glm::vec3(-1, 0, 0)),
    glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)),
    glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, -1, 0)),
    glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, -1, 0), glm::vec3(0, 0, 1)),
    glm::mat3(glm::vec3(-1, 0, 0), glm::vec3(0, -1, 0), glm::vec3(0, 0, -1)),
};

// World to face clip space for an eye at `eye`: a 90 degree square view along the face's z.
glm::mat4 FaceViewProj(int face, const glm::vec3& eye, float nearClip, float farClip) {
    // Indices are column first. A 1 in proj[2][3] makes w equal to +z, since the face's z points
    // into the view, and the unit x and y scales give 90 degrees. Depth runs from -1 to 1: with
    // near 1 and far 3 the two depth terms are 2 and -3, so z = 1 gives -1 and z = 3 gives (6 - 3)
    // / 3 = 1. Near and far must differ.
    glm::mat4 proj(0.0f);
    proj[0][0] = 1.0f;
    proj[1][1] = 1.0f;
    proj[2][2] = (farClip + nearClip) / (farClip - nearClip);
    proj[2][3] = 1.0f;
    proj[3][2] = -2.0f * farClip * nearClip / (farClip - nearClip);
    // For a pure rotation or mirror the transpose is the inverse, so this moves the eye to the
    // origin and then turns world directions into face axes.
    const glm::mat4 view =
        glm::mat4(glm::transpose(kFaces[std::size_t(face)])) * glm::translate(glm::mat4(1.0f), -eye);
    return proj * view;
}

// Covers only values that do not depend on the eye, so moving the camera alone does not redraw the
// sky. The comparison is by exact bytes: the smallest change in a colour gives a new hash.
std::uint64_t SkyHash(const CameraFrame& f) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const glm::vec3& v) {
        unsigned char b[sizeof(v)];
        std::memcpy(b, &v, sizeof(v));
        for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
    };
    mix(f.lightDir);
    mix(f.lightColor);
    mix(f.skyZenith);
    mix(f.skyHorizon);
    mix(f.skyGround);
    mix(f.fogColor);
    mix(glm::vec3(f.fogDensity));
    return h | 1u;  // never 0, which means nothing drawn
}

}  // namespace

void Environment::Init() {
    sky_ = probe_ = Cube{};
    fbo_ = depth_ = emptyVao_ = 0;
    depthSize_ = 0;
    // SkyHash never returns 0 and no active probe equals null, so these starting values make the
    // first Update draw whatever is there.
    skyDrawn_ = 0;
    probeDrawn_ = nullptr;
    probeRevision_ = 0;
    probeValid_ = false;
    failed_ = false;
    glGenFramebuffers(1, &fbo_);
    glGenVertexArrays(1, &emptyVao_);
    // Seamless filtering is always on in ES 3.0; desktop GL asks for it.
    if (!IsEsContext()) glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Only the sky's storage is made here; the probe's waits for DrawProbe, which knows its size.
    failed_ = !Allocate(sky_, kSkySize);
}

// Makes storage for all six faces, or returns at once when the cube already has this size. A
// change of size keeps the texture name and replaces the storage behind it.
bool Environment::Allocate(Cube& cube, int size) {
    if (cube.texture && cube.size == size) return true;
    // glGetError hands back one recorded error per call, so it takes a loop to empty them.
    while (glGetError() != GL_NO_ERROR) {
    }  // only this storage's own errors count below
    if (!cube.texture) glGenTextures(1, &cube.texture);
    cube.size = size;
    glActiveTexture(GL_TEXTURE0 + kEnvMapUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube.texture);
    for (int face = 0; face < 6; ++face)
        glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA8, size, size, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);  // complete before its first picture
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // Unit 0 is made active again after each use of the environment unit, so later texture binds
    // do not land on the cube map's unit.
    glActiveTexture(GL_TEXTURE0);
    if (glGetError() == GL_NO_ERROR) return true;
    Log::Error("[Render] No storage for a " + std::to_string(size) + " texel environment cube map");
    return false;
}

// Points the shared framebuffer at one face and sets the viewport to it. On success the
// framebuffer stays bound and the caller must unbind it; the previous viewport is not restored, so
// whatever draws after Update sets its own.
bool Environment::Target(const Cube& cube, int face) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                           GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), cube.texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error(
            "[Render] An environment cube map cannot be drawn into; reflections are no longer brought up to "
            "date");
        failed_ = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    glViewport(0, 0, cube.size, cube.size);
    return true;
}

void Environment::Update(const CameraFrame& frame, Programs& programs, MeshPass& meshes,
                         std::vector<unsigned>& stamps, unsigned& stamp, FrameStats& stats) {
    // Environment draws are counted in drawCalls like any other; the difference at the end gives
    // their share.
    const std::size_t before = stats.drawCalls;
    if (!failed_) {
        if (const std::uint64_t sky = SkyHash(frame); sky != skyDrawn_) {
            DrawSky(frame, programs, stamps, stamp, stats);
            skyDrawn_ = sky;
            probeDrawn_ = nullptr;  // the room's picture shows the sky through its windows
        }
        const ReflectionProbe* probe = ReflectionProbe::Active();
        // Tested again because DrawSky may have set failed_ a moment ago.
        if (probe && !failed_) {
            const glm::vec3 at = probe->GetTransform().Position();
            if (probe != probeDrawn_ || probe->Revision() != probeRevision_ || at != probePosition_) {
                // The inputs are recorded below even when this returns false, so an unchanged
                // probe is not tried again every frame; probeValid_ then keeps the sky's map in
                // use.
                probeValid_ = DrawProbe(*probe, frame, programs, meshes, stamps, stamp, stats);
                probeDrawn_ = probe;
                probeRevision_ = probe->Revision();
                probePosition_ = at;
            }
        }
    }
    stats.environmentDrawCalls += stats.drawCalls - before;
    // With no active probe the sky's map is used, but the room's picture is kept, and it serves
    // again if the same probe returns unchanged under the same sky.
    const bool room = ReflectionProbe::Active() && probeDrawn_ && probeValid_;
    glActiveTexture(GL_TEXTURE0 + kEnvMapUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, room ? probe_.texture : sky_.texture);
    glActiveTexture(GL_TEXTURE0);
}

void Environment::DrawSky(const CameraFrame& frame, Programs& programs, std::vector<unsigned>& stamps,
                          unsigned& stamp, FrameStats& stats) {
    const int id = ShaderLibrary::Find("SkyCapture");
    // The shader is not registered; this returns before any GL state changes.
    if (id < 0) return;
    const Program& p = programs.Get(id);
    // The map being drawn must not be read meanwhile.
    glActiveTexture(GL_TEXTURE0 + kEnvMapUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The triangle has no vertex attributes, but a core profile still needs a vertex array bound
    // to draw.
    glBindVertexArray(emptyVao_);
    CameraFrame f = frame;
    f.eye = glm::vec3(0.0f);
    f.envCapture = true;
    for (int face = 0; face < 6; ++face) {
        if (!Target(sky_, face)) return;
        // Here viewProj holds the face's bare axes, which turn a position on the face into a world
        // direction, unlike the world-to-clip matrix FaceViewProj builds.
        f.viewProj = glm::mat4(kFaces[std::size_t(face)]);
        // The matrix differs from face to face, so each one counts as a new view with its own
        // stamp.
        f.stamp = ++stamp;
        UseProgram(p, f, stamps, std::size_t(id));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0 + kEnvMapUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, sky_.texture);
    // Built after all six faces, or the smaller levels would still show the previous sky.
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_CULL_FACE);
}

bool Environment::DrawProbe(const ReflectionProbe& probe, const CameraFrame& frame, Programs& programs,
                            MeshPass& meshes, std::vector<unsigned>& stamps, unsigned& stamp,
                            FrameStats& stats) {
    if (!frame.camera || !Allocate(probe_, probe.size)) return false;
    // One depth buffer serves all six faces, as each clears it before drawing; it is replaced only
    // when the probe's size changes.
    if (depthSize_ != probe.size) {
        if (!depth_) glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, probe.size, probe.size);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        depthSize_ = probe.size;
    }
    // The room reflects the sky's map, never the one being drawn.
    glActiveTexture(GL_TEXTURE0 + kEnvMapUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, sky_.texture);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Attached for the room only and detached at the end, because DrawSky uses the same
    // framebuffer without depth and at its own size.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    CameraFrame f = frame;
    f.eye = probe.GetTransform().Position();
    // Set bits in ignoredLayers are the ones left out: a value of 8 drops layer 3 and keeps the
    // rest.
    f.cullingMask = ~probe.ignoredLayers;
    f.envCapture = true;
    // What nothing covers shows the room's haze.
    const glm::vec3 haze = glm::sqrt(glm::sqrt(
        glm::clamp(glm::pow(frame.fogColor, glm::vec3(2.2f)) * 0.25f, glm::vec3(0.0f), glm::vec3(1.0f))));
    bool drawn = true;
    for (int face = 0; face < 6 && drawn; ++face) {
        drawn = Target(probe_, face);
        if (!drawn) break;
        // The haze is stored as a fourth root, which gives dark values more of the 8 bits per
        // channel. A fog channel of 0.5 becomes about 0.218 after the power, 0.054 after the
        // quarter and 0.48 after the root.
        glClearColor(haze.r, haze.g, haze.b, 1.0f);
        // glClear leaves depth alone while depth writes are off, so the mask must be on first.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        f.viewProj = FaceViewProj(face, f.eye, probe.nearClip, probe.farClip);
        f.stamp = ++stamp;
        // What is visible depends on the face's matrix and the probe's layers, so the meshes are
        // gathered anew for each face.
        meshes.Collect(f, programs);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);  // a face is a mirror image (see kFaces)
        glDisable(GL_BLEND);
        meshes.DrawOpaque(f, programs, stamps, stats);
        glEnable(GL_BLEND);
        // Transparent surfaces are still hidden by the opaque ones drawn before them, but must not
        // write depth and cut each other out.
        glDepthMask(GL_FALSE);
        meshes.DrawTransparent(f, programs, stamps, stats);
        glDepthMask(GL_TRUE);
    }
    // Back to the winding for views that are not mirrored; left at CCW, later draws would cull the
    // wrong sides.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0 + kEnvMapUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, probe_.texture);
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glActiveTexture(GL_TEXTURE0);
    return drawn;
}

}  // namespace engine::gl
