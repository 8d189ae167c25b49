#pragma once
// The few things the screen stack needs from the UI layer (rectangles, canvases, the hide animation),
// behind plain functions so the stack's own logic does not depend on how the UI draws.

namespace engine {
class Node;
class RectTransform;
}  // namespace engine

namespace Dorvek {

class UiLink {
  public:
    static engine::RectTransform* RectOf(engine::Node& node);
    // Starts every show/hide element's hide animation under `root`; the longest duration in seconds.
    static float HideAll(engine::Node& root);
    // Puts a freshly opened state or popup under the main canvas (see GameManager).
    static void AttachToCanvas(engine::Node& screen);
};

}  // namespace Dorvek
