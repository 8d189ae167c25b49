#pragma once
// Pointer events of the UI: one pointer per mouse button 0 and per touch finger. The UI system
// hit-tests the press position against the raycast targets of every canvas (topmost first) and
// sends the events to the first component up the hit node's chain that handles them:
//   down   when the pointer goes down over it
//   up     when that pointer goes up (sent to the node that got the down)
//   click  on up, when the pointer is still over the node that got the down and did not drag
//   drag   begin / drag / end once the pointer moved more than kDragThreshold pixels while down,
//          sent to the nearest drag handler above the pressed node
//   enter / exit as the pointer moves over and off targets (mouse only)

#include <glm/glm.hpp>

namespace engine {

class Node;

struct PointerEventData {
    int pointerId = -1;        // -1: the left mouse button; else the touch finger id
    glm::vec2 position{0.0f};  // screen pixels, origin bottom left
    glm::vec2 pressPosition{0.0f};
    glm::vec2 delta{0.0f};        // since the previous event, pixels
    Node* pressedNode = nullptr;  // the node that took the down event
    Node* hoveredNode = nullptr;  // the topmost target under the pointer now
    bool dragging = false;
    bool used = false;  // set by a handler to stop bubbling of scroll/drag
};

class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IPointerEnterHandler {
  public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) {}
    virtual void OnDrag(PointerEventData& data) = 0;
    virtual void OnEndDrag(PointerEventData& data) {}
};
class IScrollHandler {
  public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(float delta) = 0;
};

constexpr float kDragThreshold = 10.0f;

}  // namespace engine
