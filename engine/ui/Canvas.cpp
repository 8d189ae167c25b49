/*
 * Derives a canvas's scale and size from the screen, and keeps track of which canvases are
 * enabled. OnEnable adds a canvas to one list shared by all of them and OnDisable removes it;
 * RootCanvases filters and sorts that list afresh on each call. A canvas is a root when no live
 * canvas sits on a node above it, and a nested one asks the nearest canvas above for its scale.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Template.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

DORVEK_COMPONENT(Canvas);

namespace {
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> all;
    return all;
}
}  // namespace

engine::Camera* Canvas::Camera() const {
    return cameraRef_.Get();
}

void Canvas::SetCamera(engine::Camera* camera) {
    cameraRef_ = HandleOf(camera);
}

// Blending in log2 space makes a doubled axis and a halved one cancel out at match 0.5. With that
// match and a 1280x720 reference, a 2560x720 screen gives logs 1 and 0, so the scale is 2^0.5,
// about 1.41.
float Canvas::ScaleFactorFor(glm::vec2 screen) const {
    if (renderMode_ == engine::RenderMode::WorldSpace) return 1.0f;
    // The divisions and log2 need positive sizes; a screen or reference without area gets scale 1.
    if (screen.x <= 0.0f || screen.y <= 0.0f || referenceResolution_.x <= 0.0f ||
        referenceResolution_.y <= 0.0f)
        return 1.0f;
    const float lw = std::log2(screen.x / referenceResolution_.x);
    const float lh = std::log2(screen.y / referenceResolution_.y);
    return std::exp2(lw + (lh - lw) * std::clamp(match_, 0.0f, 1.0f));
}

float Canvas::ScaleFactor() const {
    if (!IsRootCanvas()) {
        for (Node* n = GetNode().Parent(); n; n = n->Parent())
            if (auto* c = n->GetComponent<Canvas>()) return c->ScaleFactor();
    }
    return ScaleFactorFor(Input::ScreenSize());
}

glm::vec2 Canvas::Size() const {
    if (renderMode_ == engine::RenderMode::WorldSpace) {
        if (auto* rt = GetNode().GetComponent<RectTransform>()) return rt->SizeDelta();
    }
    glm::vec2 screen = Input::ScreenSize();
    // Until the screen has a size the reference stands in for it, which gives scale 1 and so the
    // design size.
    if (screen.x <= 0.0f || screen.y <= 0.0f) screen = referenceResolution_;
    return screen / ScaleFactorFor(screen);
}

bool Canvas::IsRootCanvas() const {
    for (Node* n = GetNode().Parent(); n; n = n->Parent())
        if (auto* c = n->GetComponent<Canvas>(); c && !c->IsDestroyed()) return false;
    return true;
}

Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    for (Node* n = GetNode().Parent(); n; n = n->Parent())
        if (auto* c = n->GetComponent<Canvas>(); c && !c->IsDestroyed()) root = c;
    return root;
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : Registry())
        if (c->IsActiveAndEnabled() && c->IsRootCanvas()) out.push_back(c);
    // The list is in enabling order, and the stable sort keeps canvases of equal sorting order
    // that way from call to call.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder_ < b->sortingOrder_; });
    return out;
}

const std::vector<Canvas*>& Canvas::All() {
    return Registry();
}

void Canvas::OnCreate() {
    // Size reads this component on a world-space canvas; one already on the node is kept.
    if (!GetNode().GetComponent<RectTransform>()) GetNode().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    Registry().push_back(this);
}
void Canvas::OnDisable() {
    std::erase(Registry(), this);
}
void Canvas::OnUpdate() {
    UiSystem::Update();
}

void Canvas::ReadFields(const Json& f, TemplateLinker&) {
    // An unknown mode name leaves the current mode unchanged.
    if (f.contains("renderMode") && f["renderMode"].is_string()) {
        const std::string m = f["renderMode"].get<std::string>();
        if (m == "ScreenSpaceCamera") renderMode_ = engine::RenderMode::ScreenSpaceCamera;
        if (m == "WorldSpace") renderMode_ = engine::RenderMode::WorldSpace;
        if (m == "ScreenSpaceOverlay") renderMode_ = engine::RenderMode::ScreenSpaceOverlay;
    }
    if (f.contains("referenceResolution"))
        referenceResolution_ = JsonVec2(f["referenceResolution"], referenceResolution_);
    match_ = f.value("matchWidthOrHeight", match_);
    sortingOrder_ = f.value("sortingOrder", sortingOrder_);
    overrideSorting_ = f.value("overrideSorting", overrideSorting_);
}

}  // namespace engine
