/*
 * Forwards layout, visibility and destruction requests to the component's node, and runs delayed
 * calls as coroutines started on this component.
 */
#include "framework/Base.h"

#include "engine/scene/Node.h"
#include "framework/UiLink.h"

namespace Dorvek {

engine::RectTransform* Base::rectTransform() const {
    return UiLink::RectOf(GetNode());
}

engine::RectTransform* Base::parentRectTransform() const {
    engine::Node* parent = GetNode().Parent();
    return parent ? UiLink::RectOf(*parent) : nullptr;
}

bool Base::Visible() const {
    return GetNode().ActiveSelf();
}
void Base::SetVisible(bool visible) {
    GetNode().SetActive(visible);
}

void Base::DestroyNode(float delaySeconds) {
    engine::Destroy(&GetNode(), delaySeconds);
}
void Base::DestroyScript(float delaySeconds) {
    engine::Destroy(this, delaySeconds);
}

namespace {
// The callback is taken by value, so the coroutine keeps its own copy across the wait.
engine::Task<> DelayedCall(float seconds, std::function<void()> callback) {
    co_await engine::WaitSeconds(seconds);
    callback();
}
}  // namespace

void Base::DelayCall(float seconds, std::function<void()> callback) {
    if (!callback) return;
    // A short delay runs the callback before DelayCall returns, so the caller must be ready for it
    // to happen inside its own call.
    if (seconds > 0.001f) {
        StartRoutine(DelayedCall(seconds, std::move(callback)));
    } else {
        callback();
    }
}

}  // namespace Dorvek
