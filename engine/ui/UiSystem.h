#pragma once
// engine::UiSystem: once a frame it lays out every canvas, turns mouse and touch input into pointer
// events (see PointerEvents.h) and, when a renderer asks, writes the UI into a UiBatch. All of it runs
// headless: tests inject engine::Input events, step frames and see buttons click.
// Draw order: root canvases (and nested canvases that override sorting) by ascending sorting order,
// then depth first in child order: later siblings draw on top and take pointers first.

#include <glm/glm.hpp>
#include <vector>

#include "engine/ui/UiBatch.h"

namespace engine {

class Canvas;
class Graphic;
class InputField;
class Node;

class UiSystem {
  public:
    // Layout and pointer events; the canvases call it from their per-frame update, and it runs once a
    // frame however many canvases there are.
    static void Update();
    // Places every rectangle of every active canvas for the current screen size.
    static void Layout();
    // Lays out and writes every canvas into `batch` (pixels of the current screen).
    static void Build(UiBatch& batch);
    // The topmost raycast target under a screen point (pixels, origin bottom left), or nullptr.
    static Graphic* Raycast(glm::vec2 screenPixels);
    // Sends a full press and release at a point (tests and tools): down, up and click as a tap would.
    static void Tap(glm::vec2 screenPixels);

    // The input field being edited, if any; SDL text input is on exactly while one is.
    static InputField* Focused();
    static void SetFocus(InputField* field);
    static bool WantsTextInput() { return Focused() != nullptr; }

    static void ResetForTests();
};

}  // namespace engine
