/*
 * Passes the screen stack's UI requests on to the engine and to UiShowHide. The one decision is in
 * AttachToCanvas: a screen without its own Canvas moves under the main one, and a screen with one
 * stays where it is.
 */
#include "framework/UiLink.h"

#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/GameManager.h"
#include "framework/ui/UiShowHide.h"

namespace Dorvek {

engine::RectTransform* UiLink::RectOf(engine::Node& node) {
    return node.GetComponent<engine::RectTransform>();
}

float UiLink::HideAll(engine::Node& root) {
    return UiShowHide::HideAll(root);
}

void UiLink::AttachToCanvas(engine::Node& screen) {
    if (RectOf(screen) == nullptr) return;
    engine::Canvas* own = screen.GetComponent<engine::Canvas>();
    engine::Canvas* main = GameManager::Canvas();
    if (own == nullptr) {
        // Keep the template's local layout, not where the instance happened to be created.
        if (main != nullptr) screen.SetParent(&main->GetNode(), false);
        return;
    }
    // A canvas in another mode than overlay gets the main camera only if it has none, so a camera
    // set in the template is kept.
    if (own->RenderMode() != engine::RenderMode::ScreenSpaceOverlay && own->Camera() == nullptr)
        own->SetCamera(engine::Camera::Main());
}

}  // namespace Dorvek
