/*
 * Keeps a list of enabled cameras and turns each one's settings and node pose into view and
 * projection matrices. Screen points and rays are built on the same matrices, so both directions
 * agree with what is drawn. The screen size comes from Input, and the viewport rectangle is a
 * fraction of it.
 */
#include "engine/render/Camera.h"

#include "engine/render/SortInPlace.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/Template.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

DORVEK_COMPONENT(Camera);

namespace {
// Holds plain pointers in the order of enabling and owns nothing. A camera must be disabled before
// it is destroyed, or its pointer stays in the list.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> all;
    return all;
}
}  // namespace

Camera* Camera::Main() {
    Camera* best = nullptr;
    // The strict comparison lets the camera enabled first win a tie in depth.
    for (Camera* c : Registry())
        if (c->main_ && (!best || c->depth_ < best->depth_)) best = c;
    if (best) return best;
    return Registry().empty() ? nullptr : Registry().front();
}

std::vector<Camera*> Camera::AllSorted() {
    std::vector<Camera*> out;
    AllSorted(out);
    return out;
}

void Camera::AllSorted(std::vector<Camera*>& out) {
    out.assign(Registry().begin(), Registry().end());
    // Insertion sort: stable like std::stable_sort but without its scratch buffer, and there are few cameras.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j]->depth_ < out[j - 1]->depth_; --j)
            std::swap(out[j], out[j - 1]);
}

void Camera::OnEnable() {
    Registry().push_back(this);
}
void Camera::OnDisable() {
    std::erase(Registry(), this);
}

float Camera::ScreenAspect() const {
    glm::vec2 s = Input::ScreenSize();
    // A camera on the left half of a 1920 x 1080 screen gets 960 / 1080, about 0.89. An empty
    // screen or viewport falls back to 16:9, which avoids a division by zero.
    const float w = s.x * viewport_.z, h = s.y * viewport_.w;
    return (w > 0 && h > 0) ? w / h : 16.0f / 9.0f;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    const glm::vec3 eye = t.Position();
    // The world is left-handed (+X right, +Y up, +Z forward, as Transform names them), so the view and
    // projection are too; a right-handed pair would show the world mirror-imaged.
    return glm::lookAtLH(eye, eye + t.Forward(), t.Up());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    if (aspect <= 0.0f) aspect = ScreenAspect();
    // The size is half the height: size 5 at aspect 1.6 spans 10 m up and 16 m across. Both
    // projections map depth to -1..1, which ScreenPointToRay relies on.
    if (orthographic_)
        return glm::orthoLH_NO(-orthographicSize_ * aspect, orthographicSize_ * aspect, -orthographicSize_,
                               orthographicSize_, nearClip_, farClip_);
    return glm::perspectiveLH_NO(glm::radians(fieldOfViewDegrees_), aspect, nearClip_, farClip_);
}

glm::mat4 Camera::ViewProjection(float aspect) const {
    return ProjectionMatrix(aspect) * ViewMatrix();
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec4 clip = ViewProjection() * glm::vec4(world, 1.0f);
    const glm::vec2 s = Input::ScreenSize();
    // A point in the camera's own plane has w = 0; the tiny value keeps the result finite.
    const float w = clip.w != 0.0f ? clip.w : 1e-6f;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    // With ndc.x 0.5 and a viewport covering the right half, x is 0.75 * 0.5 + 0.5 = 0.875, or
    // pixel 1680 of 1920.
    const glm::vec2 px((ndc.x * 0.5f + 0.5f) * viewport_.z + viewport_.x,
                       (ndc.y * 0.5f + 0.5f) * viewport_.w + viewport_.y);
    // Negative for points behind the camera. A perspective camera still yields x and y for those,
    // so callers must check z.
    const float depth = glm::dot(world - GetTransform().Position(), GetTransform().Forward());
    return glm::vec3(px * s, depth);
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    const glm::vec2 s = Input::ScreenSize();
    // Reverses WorldToScreenPoint: pixel 1680 of 1920 in the right half gives (0.875 - 0.5) / 0.5
    // = 0.75, then 0.5 after the next line. The viewport's width and height must not be zero.
    glm::vec2 ndc((screen.x / std::max(1.0f, s.x) - viewport_.x) / viewport_.z,
                  (screen.y / std::max(1.0f, s.y) - viewport_.y) / viewport_.w);
    ndc = ndc * 2.0f - 1.0f;
    const glm::mat4 inv = glm::inverse(ViewProjection());
    // The ray runs from the near plane to the far plane, so it starts on the near plane and not at
    // the eye. For an orthographic camera this gives parallel rays.
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    a /= a.w;
    b /= b.w;
    Ray r;
    r.origin = glm::vec3(a);
    r.direction = glm::normalize(glm::vec3(b - a));
    return r;
}

void Camera::ReadFields(const Json& f, TemplateLinker&) {
    main_ = f.value("main", main_);
    fieldOfViewDegrees_ = f.value("fieldOfView", fieldOfViewDegrees_);
    nearClip_ = f.value("near", nearClip_);
    farClip_ = f.value("far", farClip_);
    orthographic_ = f.value("orthographic", orthographic_);
    orthographicSize_ = f.value("orthographicSize", orthographicSize_);
    depth_ = f.value("depth", depth_);
    if (f.contains("background")) backgroundColor_ = JsonColor(f["background"], backgroundColor_);
    // Other text, or none, leaves the clear flags as they are.
    const std::string clear = f.value("clear", std::string());
    if (clear == "Depth") clearFlags_ = ClearFlags::Depth;
    if (clear == "Nothing") clearFlags_ = ClearFlags::Nothing;
    if (clear == "Skybox") clearFlags_ = ClearFlags::Skybox;
    // A negative or fractional number is ignored and the mask stays unchanged.
    if (f.contains("cullingMask") && f["cullingMask"].is_number_unsigned())
        cullingMask_ = f["cullingMask"].get<unsigned>();
}

}  // namespace engine
