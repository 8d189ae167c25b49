#pragma once
// Base: the common base of the framework's UI components, screens and popups: visibility, delayed
// destruction and delayed calls on game time.

#include <functional>

#include "engine/scene/Component.h"

namespace engine {
class RectTransform;
}

namespace Dorvek {

class Base : public engine::Component {
  public:
    // Its own layout rectangle when it is a UI element, else nullptr; and its parent's.
    engine::RectTransform* rectTransform() const;
    engine::RectTransform* parentRectTransform() const;

    // Whether its node is active; setting activates or deactivates the node.
    virtual bool Visible() const;
    virtual void SetVisible(bool visible);

    void DestroyNode(float delaySeconds = 0.0f);
    void DestroyScript(float delaySeconds = 0.0f);
    // After `seconds` of game time (at once for 0.001 s or less) calls `callback`; never if this
    // component is destroyed first.
    void DelayCall(float seconds, std::function<void()> callback);
};

}  // namespace Dorvek
