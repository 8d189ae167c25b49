/*
 * Binds a guarded click handler to a button and replaces it on the next Setup, so repeated calls
 * do not stack actions.
 */
#include "game/menus/UiConditionalButton.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"

namespace game {

DORVEK_COMPONENT(UiConditionalButton);

UiConditionalButton* UiConditionalButton::Setup(std::function<bool()> condition,
                                                std::function<void()> onClick) {
    engine::Button* b = GetNode().GetComponent<engine::Button>();
    if (!b) b = GetNode().GetComponentInChildren<engine::Button>(true);
    // The old handler is removed from the button it was added to, which may not be the one just
    // found.
    if (engine::Button* old = button_.Get(); old && token_) old->OnClick().Remove(token_);
    button_ = engine::HandleOf(b);
    token_ = 0;
    if (b)
        token_ = b->OnClick().Add([condition = std::move(condition), onClick = std::move(onClick)] {
            // The condition is evaluated anew at each click, and a missing condition blocks the
            // action.
            if (condition && condition() && onClick) onClick();
        });
    return this;
}

}  // namespace game
