/*
 * Default screen behaviour: the hide animation comes from UiLink, going back is left to
 * GameManager, and an empty TypeName leaves the node's name unchanged.
 */
#include "framework/GameState.h"

#include "engine/scene/Node.h"
#include "framework/GameManager.h"
#include "framework/UiLink.h"

namespace Dorvek {

float GameState::PreClose() {
    return UiLink::HideAll(GetNode());
}
void GameState::Back() {
    GameManager::Back(this);
}
void GameState::Reset() {
    if (!TypeName().empty()) GetNode().SetName(TypeName());
}

}  // namespace Dorvek
