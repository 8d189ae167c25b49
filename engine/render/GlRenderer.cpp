/*
 * Draws a whole frame into the window. RenderFrame collects the sorted cameras and the UI batch,
 * hashes them, and returns early when the hash matches the last drawn frame. Otherwise it gathers
 * the lights, draws the shadow map and the environment, then each camera into the scene target,
 * and puts the UI on top. One CameraFrame carries the data between the passes: GatherLights fills
 * what holds for the whole frame, BeginCamera overwrites what belongs to one camera. Init has to
 * run in the current context before the first frame.
 */
#include "engine/render/GlRenderer.h"

#include <epoxy/gl.h>

#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GlEffectsPass.h"
#include "engine/render/GlEnvironment.h"
#include "engine/render/GlMeshPass.h"
#include "engine/render/GlPrograms.h"
#include "engine/render/GlResources.h"
#include "engine/render/GlSceneTarget.h"
#include "engine/render/GlShadowPass.h"
#include "engine/render/GlUiPass.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Light.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

struct GlRenderer::Impl {
    gl::Programs programs;
    gl::MeshPass meshes, casters;
    gl::ShadowPass shadows;
    gl::EffectsPass effects;
    gl::Environment environment;
    gl::UiPass ui;
    gl::SceneTarget target;
    std::vector<Camera*> cameras;
    std::vector<unsigned> programStamps;
    unsigned stamp = 0;
    gl::FrameStats stats;

    // The frame's sun (the brightest directional light) and up to four point lights.
    void GatherLights(gl::CameraFrame& f) const {
        // Used when the scene has no directional light: a white sun from above. The vector points
        // towards the light, like the negated Forward below.
        f.lightDir = glm::normalize(glm::vec3(0.4f, 0.8f, -0.3f));
        f.lightColor = glm::vec3(1.0f);
        // Starting below zero lets even a directional light of intensity 0 replace the default
        // sun. The comparison is strict, so of intensities 0.5, 2 and 2 the second light is kept.
        float best = -1.0f;
        f.pointCount = 0;
        for (const Light* l : Light::All()) {
            if (l->type == Light::Type::Directional && l->intensity > best) {
                best = l->intensity;
                f.lightDir = -l->GetTransform().Forward();
                f.lightColor = l->color * l->intensity;
            } else if (l->type == Light::Type::Point && f.pointCount < 4) {
                // Point lights fill the slots in list order, so a fifth is ignored however bright
                // it is. The range travels in w.
                f.pointPos[f.pointCount] = glm::vec4(l->GetTransform().Position(), l->range);
                f.pointColor[f.pointCount] = glm::vec4(l->color * l->intensity, 1.0f);
                ++f.pointCount;
            }
        }
        // Empty slots get zero range and colour, so nothing left in the frame can act as a light.
        for (int i = f.pointCount; i < 4; ++i) f.pointPos[i] = f.pointColor[i] = glm::vec4(0.0f);
        f.ambient = RenderSettings::AmbientColor();
        f.fogColor = RenderSettings::FogColor();
        f.fogDensity = RenderSettings::FogDensity();
        f.time = float(Time::GameTime());
        f.exposure = RenderSettings::Exposure();
        f.skyZenith = RenderSettings::SkyZenith();
        f.skyHorizon = RenderSettings::SkyHorizon();
        f.skyGround = RenderSettings::SkyGround();
    }

    // Viewport, scissored clear and the camera's matrices.
    static void BeginCamera(gl::CameraFrame& f, Camera& cam, int width, int height) {
        // The viewport is in fractions of the target: x 0.5 and width 0.5 on 1280 pixels give vx
        // 640 and vw 640. The minimum of 1 also keeps the aspect ratio below from dividing by
        // zero.
        const glm::vec4 vp = cam.Viewport();
        const int vx = int(vp.x * float(width)), vy = int(vp.y * float(height));
        const int vw = std::max(1, int(vp.z * float(width))), vh = std::max(1, int(vp.w * float(height)));
        glViewport(vx, vy, vw, vh);
        // glClear ignores the viewport but obeys the scissor box, which keeps this camera from
        // wiping what others drew beside it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, vw, vh);
        // Stays 0 for the remaining clear flags; such a camera draws over the colour and depth
        // already there.
        GLbitfield clear = 0;
        if (cam.Clear() == Camera::ClearFlags::SolidColor || cam.Clear() == Camera::ClearFlags::Skybox) {
            const glm::vec4 bg = cam.BackgroundColor();
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
        } else if (cam.Clear() == Camera::ClearFlags::Depth) {
            clear = GL_DEPTH_BUFFER_BIT;
        }
        // A depth clear has no effect while depth writes are masked.
        glDepthMask(GL_TRUE);
        if (clear) glClear(clear);
        glDisable(GL_SCISSOR_TEST);
        f.camera = &cam;
        f.cullingMask = cam.CullingMask();
        f.viewProj = cam.ProjectionMatrix(float(vw) / float(vh)) * cam.ViewMatrix();
        f.eye = cam.GetTransform().Position();
    }

    // Needs BeginCamera to have set the viewport and matrices. Opaque meshes go first so that
    // their depth hides the transparent meshes and effects behind them.
    void DrawCamera(gl::CameraFrame& f) {
        meshes.Collect(f, programs);
        stats.culled += meshes.Culled();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glCullFace(GL_BACK);
        // Left-handed world (see Camera::ViewMatrix): outward faces wind clockwise on screen.
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        meshes.DrawOpaque(f, programs, programStamps, stats);
        glEnable(GL_BLEND);
        // Blended surfaces still test against the opaque depth but do not write their own, so one
        // does not cut away another that is drawn later.
        glDepthMask(GL_FALSE);
        meshes.DrawTransparent(f, programs, programStamps, stats);
        effects.Draw(f, programs, programStamps, stats);
        glDepthMask(GL_TRUE);
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

// This body runs before impl_ is destroyed, so mesh and texture handles released from then on are
// dropped without GL calls.
GlRenderer::~GlRenderer() {
    ContextLost();
}

void GlRenderer::ContextLost() {
    gl::EndContext();
}

// The order matters: the ES flag picks the version line for shaders compiled later, and
// BeginContext starts the generation that new GPU handles are marked with.
bool GlRenderer::Init(bool es) {
    gl::SetEsContext(es);
    // Phones decode ETC2 in hardware: where a texture has a compressed copy, that is what is loaded.
    Texture::SetPreferCompressed(es);
    gl::BeginContext();
    auto& I = *impl_;
    I.programs.Forget();
    I.programs.Sync();
    I.meshes.Init();
    I.casters.Init();
    I.shadows.Init();
    I.effects.Init();
    I.environment.Init();
    I.ui.Init();
    I.target.Init();
    I.cameras.reserve(8);
    glBindVertexArray(0);
    // GL keeps an error until it is read, so one raised before Init also makes this false.
    return glGetError() == GL_NO_ERROR;
}

bool GlRenderer::RenderFrame(int width, int height, bool force) {
    auto& I = *impl_;
    Camera::AllSorted(I.cameras);
    I.ui.Build();
    const float scale = GraphicsSettings::RenderScale();
    // The scale is mixed in as steps of 1/4096, so 0.75 adds 3072 and a change of scale alone
    // forces a redraw.
    const std::uint64_t signature =
        FrameSignature(I.cameras, I.ui.Batch(), width, height) * 31u + std::uint64_t(scale * 4096.0f);
    const double now = Time::RealtimeSinceStartup();
    // lastDrawTime_ starts at -1, so a first frame at time 0 is 1.0 seconds old and gets drawn
    // whatever its signature. A clock that has gone backwards also draws.
    if (!force && signature == lastSignature_ && now - lastDrawTime_ < 1.0 && now >= lastDrawTime_) {
        ++framesKept_;
        return false;
    }
    lastSignature_ = signature;
    lastDrawTime_ = now;
    ++framesDrawn_;
    I.stats = gl::FrameStats{};
    I.programs.Sync();
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (I.cameras.empty()) {
        glClearColor(0.08f, 0.09f, 0.13f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glm::ivec2 scene(width, height);
    if (!I.cameras.empty()) {
        gl::CameraFrame frame;
        I.GatherLights(frame);
        // One shadow map per frame, around the main camera's view; every camera's programs read it.
        frame.camera = Camera::Main() ? Camera::Main() : I.cameras.back();
        const auto map = GraphicsSettings::ShadowMapOf(GraphicsSettings::ShadowDetail());
        I.shadows.Render(frame, map.size, map.radius, I.casters, I.stats);
        I.shadows.Bind();
        I.environment.Update(frame, I.programs, I.meshes, I.programStamps, I.stamp, I.stats);
        // Begin comes after the shadow and environment passes because it binds the framebuffer
        // that the cameras below draw into.
        scene = I.target.Begin(width, height, scale);
        for (Camera* cam : I.cameras) {
            frame.stamp = ++I.stamp;
            // The viewport is taken from the scene's size, not the window's, so a camera keeps its
            // share of the picture at any scale.
            Impl::BeginCamera(frame, *cam, scene.x, scene.y);
            I.DrawCamera(frame);
        }
        I.target.End(width, height, I.stats.drawCalls);
    }
    I.ui.Draw(width, height, I.stats);
    glBindVertexArray(0);
    // Filled only for drawn frames; after a skipped one LastStats still describes the picture on
    // screen.
    stats_.drawCalls = I.stats.drawCalls;
    stats_.uiDrawCalls = I.stats.uiDrawCalls;
    stats_.shadowDrawCalls = I.stats.shadowDrawCalls;
    stats_.triangles = I.stats.triangles;
    stats_.meshInstances = I.stats.instances;
    stats_.culledMeshes = I.stats.culled;
    stats_.environmentDrawCalls = I.stats.environmentDrawCalls;
    stats_.sceneWidth = scene.x;
    stats_.sceneHeight = scene.y;
    return true;
}

bool GlRenderer::ReadPixels(int width, int height, std::vector<unsigned char>& rgb) {
    // RGBA bytes are the one read format every GL and GLES context must offer.
    std::vector<unsigned char> raw(std::size_t(width) * std::size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the back buffer, so the default framebuffer must be bound and the frame not yet
    // presented.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // On failure `rgb` is left as it was.
    if (glGetError() != GL_NO_ERROR) return false;
    rgb.resize(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        // GL stores the bottom row first: with height 3, output row 0 comes from row 2. Alpha is
        // dropped.
        const unsigned char* src = &raw[std::size_t(height - 1 - y) * std::size_t(width) * 4];
        unsigned char* dst = &rgb[std::size_t(y) * std::size_t(width) * 3];
        for (int x = 0; x < width; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return true;
}

}  // namespace engine
