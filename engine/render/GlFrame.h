#pragma once
// What every pass of one camera's drawing shares: the camera's matrices and the frame's lights, plus the
// counters the renderer reports. Internal to the GL renderer.

#include <cstddef>
#include <glm/glm.hpp>

#include "engine/render/GlPrograms.h"

namespace engine {
class Camera;
}

namespace engine::gl {

struct FrameStats {
    std::size_t drawCalls = 0;
    std::size_t uiDrawCalls = 0;
    std::size_t shadowDrawCalls = 0;  // of the sun's shadow map, counted in drawCalls too
    std::size_t triangles = 0;
    std::size_t instances = 0;
    std::size_t culled = 0;                // renderers outside a camera's view
    std::size_t environmentDrawCalls = 0;  // of the environment cube maps, counted in drawCalls too
};

struct CameraFrame {
    const Camera* camera = nullptr;
    glm::mat4 viewProj{1.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 lightDir{0.0f, 1.0f, 0.0f};
    glm::vec3 lightColor{1.0f};
    glm::vec3 ambient{0.2f};
    glm::vec4 pointPos[4]{};
    glm::vec4 pointColor[4]{};
    int pointCount = 0;
    glm::vec3 fogColor{0.0f};
    float fogDensity = 0.0f;
    float time = 0.0f;
    float exposure = 1.0f;
    glm::vec3 skyZenith{0.0f}, skyHorizon{0.0f}, skyGround{0.0f};
    glm::mat4 shadowMatrix{1.0f};  // world to the shadow map's texture coordinates and depth
    float shadowTexel = 0.0f;      // one texel of the shadow map in texture coordinates; 0: none
    unsigned stamp = 0;            // changes per camera, so each program gets the camera uniforms once
    unsigned cullingMask = ~0u;    // the layers drawn (the camera's, or a reflection probe's)
    bool envCapture = false;       // drawing an environment cube map (see GlEnvironment)
};

// Uses `program` and gives it the camera's uniforms unless it already has them for this camera.
void UseProgram(const Program& program, const CameraFrame& frame, std::vector<unsigned>& stamps,
                std::size_t programIndex);

}  // namespace engine::gl
