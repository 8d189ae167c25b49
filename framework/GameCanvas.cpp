/*
 * Hands the canvas on its own node to GameManager at creation, and does nothing when there is
 * none.
 */
#include "framework/GameCanvas.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "framework/GameManager.h"

namespace Dorvek {

DORVEK_COMPONENT(GameCanvas);

void GameCanvas::OnCreate() {
    if (auto* canvas = GetNode().GetComponent<engine::Canvas>()) GameManager::SetCanvas(canvas);
}

}  // namespace Dorvek
