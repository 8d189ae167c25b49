#pragma once
// engine::Camera: a view into the 3D scene. The renderer draws every enabled camera in ascending depth;
// UI canvases in screen-space-camera or world-space mode use one for their projection. Holds no GL
// state, so cameras work headless (projections, screen points, rays).

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

class Camera : public Component {
  public:
    enum class ClearFlags { SolidColor, Skybox, Depth, Nothing };

    // The main camera: the enabled camera marked main with the lowest depth, else the first enabled
    // camera; nullptr when there is none.
    static Camera* Main();
    // Every enabled camera, sorted by depth (ascending).
    static std::vector<Camera*> AllSorted();
    // The same into `out`, which keeps its capacity (the renderer calls this every frame).
    static void AllSorted(std::vector<Camera*>& out);

    bool IsMain() const { return main_; }
    void SetMain(bool main) { main_ = main; }
    float FieldOfViewDegrees() const { return fieldOfViewDegrees_; }  // vertical
    void SetFieldOfViewDegrees(float degrees) { fieldOfViewDegrees_ = degrees; }
    float NearClip() const { return nearClip_; }
    float FarClip() const { return farClip_; }
    void SetClipPlanes(float nearClip, float farClip) { nearClip_ = nearClip, farClip_ = farClip; }
    bool Orthographic() const { return orthographic_; }
    void SetOrthographic(bool ortho) { orthographic_ = ortho; }
    float OrthographicSize() const { return orthographicSize_; }  // half height in metres
    void SetOrthographicSize(float halfHeight) { orthographicSize_ = halfHeight; }
    float Depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }
    ClearFlags Clear() const { return clearFlags_; }
    void SetClear(ClearFlags flags) { clearFlags_ = flags; }
    const glm::vec4& BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(const glm::vec4& c) { backgroundColor_ = c; }
    // Bit i set: nodes on layer i are drawn.
    unsigned CullingMask() const { return cullingMask_; }
    void SetCullingMask(unsigned mask) { cullingMask_ = mask; }
    // Normalised viewport rectangle (x, y, width, height) of the screen.
    const glm::vec4& Viewport() const { return viewport_; }
    void SetViewport(const glm::vec4& v) { viewport_ = v; }

    glm::mat4 ViewMatrix() const;
    // `aspect` = width / height of the target; uses the screen size when 0.
    glm::mat4 ProjectionMatrix(float aspect = 0.0f) const;
    glm::mat4 ViewProjection(float aspect = 0.0f) const;
    float ScreenAspect() const;
    // World point to screen pixels (origin bottom left); z is the distance in front of the camera.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // A ray from the camera through a screen pixel (origin bottom left).
    Ray ScreenPointToRay(const glm::vec2& screenPixels) const;

    void ReadFields(const Json& fields, TemplateLinker& linker) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    bool main_ = true;
    float fieldOfViewDegrees_ = 60.0f;
    float nearClip_ = 0.3f;
    float farClip_ = 1000.0f;
    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    float depth_ = 0.0f;
    ClearFlags clearFlags_ = ClearFlags::SolidColor;
    glm::vec4 backgroundColor_{0.19f, 0.30f, 0.47f, 1.0f};
    unsigned cullingMask_ = 0xffffffffu;
    glm::vec4 viewport_{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace engine
