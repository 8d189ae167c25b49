#pragma once
// engine::Canvas: the root of a UI tree. Its rectangle is the screen in canvas units: the screen size
// divided by the scale factor, which comes from the reference resolution (the layout's design size):
//   scale = 2 ^ lerp(log2(screenW / refW), log2(screenH / refH), matchWidthOrHeight)
// Every frame the UI system lays out, hit-tests and draws each root canvas in ascending sorting order.
// A canvas below another canvas is nested: it shares its parent's space; with overrideSorting it
// draws in its own layer by its sorting order.

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {

class Camera;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
  public:
    engine::RenderMode RenderMode() const { return renderMode_; }
    void SetRenderMode(engine::RenderMode mode) { renderMode_ = mode; }
    // The camera of screen-space-camera and world-space canvases (nullptr: drawn as an overlay).
    engine::Camera* Camera() const;
    void SetCamera(engine::Camera* camera);

    const glm::vec2& ReferenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(glm::vec2 r) { referenceResolution_ = r; }
    float MatchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float m) { match_ = m; }
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    bool OverrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool o) { overrideSorting_ = o; }

    // Canvas units to pixels for the given screen size (the current screen when omitted).
    float ScaleFactor() const;
    float ScaleFactorFor(glm::vec2 screenPixels) const;
    // The canvas rectangle size in canvas units.
    glm::vec2 Size() const;
    bool IsRootCanvas() const;
    Canvas* RootCanvas();

    // Root canvases that are enabled and active, in ascending sorting order (stable by creation).
    static std::vector<Canvas*> RootCanvases();
    // Every enabled canvas.
    static const std::vector<Canvas*>& All();

    // Template fields: "renderMode" ("ScreenSpaceOverlay" | "ScreenSpaceCamera" | "WorldSpace"),
    // "referenceResolution" [w, h], "matchWidthOrHeight", "sortingOrder", "overrideSorting".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCreate() override;
    void OnUpdate() override;

  private:
    engine::RenderMode renderMode_ = engine::RenderMode::ScreenSpaceOverlay;
    Handle<engine::Camera> cameraRef_;
    glm::vec2 referenceResolution_{1280.0f, 720.0f};
    float match_ = 0.5f;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    std::uint64_t order_ = 0;
};

}  // namespace engine
