/*
 * Scrolls a content rectangle by changing its anchored position. Drags, the wheel and inertia all
 * go through MoveBy, which drops locked axes, clamps the result and raises the change event.
 * Dragging also builds up a velocity, which OnLateUpdate spends after the release. The normalized
 * position is the same offset expressed as a share of the slack, the length by which the content
 * exceeds the viewport.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

DORVEK_COMPONENT(ScrollRect);

RectTransform* ScrollRect::Content() const {
    return content_.Get();
}
void ScrollRect::SetContent(RectTransform* content) {
    content_ = HandleOf(content);
}
RectTransform* ScrollRect::Viewport() const {
    // Falls back to the rectangle on this node when no viewport is set or its handle no longer
    // resolves.
    if (RectTransform* v = viewport_.Get()) return v;
    return GetNode().GetComponent<RectTransform>();
}
void ScrollRect::SetViewport(RectTransform* viewport) {
    viewport_ = HandleOf(viewport);
}

// Range of the content's anchored position per axis that keeps the viewport covered.
glm::vec2 ScrollRect::Clamp(glm::vec2 pos) const {
    RectTransform* content = Content();
    RectTransform* view = Viewport();
    if (!content || !view) return pos;
    const glm::vec2 cs = content->LocalRect().Size();
    const glm::vec2 vs = view->LocalRect().Size();
    // Content smaller than the viewport gets zero slack, which pins it at 0 on that axis.
    const glm::vec2 slack = glm::max(cs - vs, glm::vec2(0.0f));
    // Content anchored at the viewport's top-left (pivot top-left) scrolls y in [0, slack.y] and
    // x in [-slack.x, 0].
    pos.x = std::clamp(pos.x, -slack.x, 0.0f);
    // The content moves up to show what lies below: at 1000 tall in a viewport of 400, y runs from
    // 0 (top) to 600 (bottom).
    pos.y = std::clamp(pos.y, 0.0f, slack.y);
    return pos;
}

void ScrollRect::MoveBy(glm::vec2 d) {
    RectTransform* content = Content();
    if (!content) return;
    if (!horizontal) d.x = 0.0f;
    if (!vertical) d.y = 0.0f;
    glm::vec2 before = content->AnchoredPosition();
    glm::vec2 after = Clamp(before + d);
    // At a limit the clamped position equals the old one, so pushing further raises no event.
    if (after != before) {
        content->SetAnchoredPosition(after);
        onValueChanged_.Invoke(NormalizedPosition(), "[UI] [ScrollRect] OnValueChanged");
    }
}

glm::vec2 ScrollRect::NormalizedPosition() const {
    RectTransform* content = Content();
    RectTransform* view = Viewport();
    if (!content || !view) return glm::vec2(0.0f);
    const glm::vec2 slack = glm::max(content->LocalRect().Size() - view->LocalRect().Size(), glm::vec2(0.0f));
    const glm::vec2 p = content->AnchoredPosition();
    // With a slack of 600 and y at 150 this gives 1 - 150 / 600 = 0.75. An axis without slack
    // reports left or top and avoids dividing by zero.
    return {slack.x > 0 ? -p.x / slack.x : 0.0f, slack.y > 0 ? 1.0f - p.y / slack.y : 1.0f};
}

void ScrollRect::SetNormalizedPosition(glm::vec2 n) {
    RectTransform* content = Content();
    RectTransform* view = Viewport();
    if (!content || !view) return;
    const glm::vec2 slack = glm::max(content->LocalRect().Size() - view->LocalRect().Size(), glm::vec2(0.0f));
    // Inverts NormalizedPosition, so 0.75 with a slack of 600 gives 150 again. Out-of-range input
    // is clamped, and unlike MoveBy this raises no event.
    content->SetAnchoredPosition(Clamp(glm::vec2(-n.x * slack.x, (1.0f - n.y) * slack.y)));
}

// Turns screen pixels into canvas units; at a scale factor of 2, a drag of 10 pixels moves the
// content 5 units.
static float UnitsPerPixel(const Component& c) {
    Canvas* canvas = c.GetNode().GetComponentInParent<Canvas>();
    const float s = canvas ? canvas->ScaleFactor() : 1.0f;
    return s > 0 ? 1.0f / s : 1.0f;
}

void ScrollRect::OnBeginDrag(PointerEventData&) {
    dragging_ = true;
    // Touching the view stops any inertia still running.
    velocity_ = glm::vec2(0.0f);
}

void ScrollRect::OnDrag(PointerEventData& data) {
    const glm::vec2 d = data.delta * UnitsPerPixel(*this);
    MoveBy(d);
    // The lower bound keeps the division finite on a frame with no elapsed time.
    const float dt = std::max(1e-4f, Time::UnscaledDeltaTime());
    // Averages the new speed with the previous value, so one uneven frame does not decide the
    // release speed.
    velocity_ = glm::mix(velocity_, d / dt, 0.5f);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::OnScroll(float delta) {
    // A positive delta lowers y and so moves towards the top, 40 units per step by default.
    MoveBy(glm::vec2(0.0f, -delta * scrollSensitivity));
}

void ScrollRect::OnLateUpdate() {
    if (dragging_ || !inertia || velocity_ == glm::vec2(0.0f)) return;
    const float dt = Time::UnscaledDeltaTime();
    // Raising to the power dt makes the decay independent of frame rate: 0.135 leaves 13.5% after
    // one second, however many frames that took.
    velocity_ *= std::pow(decelerationRate, dt);
    // The decay never reaches zero by itself in practice; below 1 unit per second the motion ends.
    if (glm::length(velocity_) < 1.0f) velocity_ = glm::vec2(0.0f);
    MoveBy(velocity_ * dt);
}

void ScrollRect::ReadFields(const Json& f, TemplateLinker& linker) {
    horizontal = f.value("horizontal", horizontal);
    vertical = f.value("vertical", vertical);
    inertia = f.value("inertia", inertia);
    decelerationRate = f.value("decelerationRate", decelerationRate);
    scrollSensitivity = f.value("scrollSensitivity", scrollSensitivity);
    std::string content = f.value("content", std::string());
    std::string viewport = f.value("viewport", std::string());
    // The paths are looked up in a deferred step, since the nodes they name may not exist yet
    // while fields are being read.
    linker.Defer([this, content, viewport, &linker] {
        if (!content.empty()) SetContent(linker.FindComponent<RectTransform>(content));
        if (!viewport.empty()) SetViewport(linker.FindComponent<RectTransform>(viewport));
    });
}

}  // namespace engine
