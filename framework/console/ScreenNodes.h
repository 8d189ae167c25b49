#pragma once
// How scripts name what is on screen. A node path is node names joined by "/"
// ("Popup_Confirm/OkButton"): it matches a node with the last name that has ancestors with the names
// before it, in that order (gaps allowed), anywhere in the scene; a leading "/" ties the first name to
// a root. Of several matches the last active one in
// drawing order wins (later siblings draw on top). Positions are screen pixels, origin bottom left.

#include <glm/glm.hpp>
#include <optional>
#include <string>

namespace engine {
class Node;
}

namespace Dorvek {

class ScreenNodes {
  public:
    // The active node the path names, or nullptr.
    static engine::Node* Find(const std::string& path);
    // Any node the path names, active or not (for messages).
    static engine::Node* FindAny(const std::string& path);
    // The centre of a UI node's rectangle in screen pixels; nullopt when it is not under a canvas.
    static std::optional<glm::vec2> CentrePixels(engine::Node& node);
    // Screen pixels per layout unit of the node's canvas (1 when it has none).
    static float PixelsPerUnit(engine::Node& node);
    // The active, enabled text element that shows `text` (as typed, or shaped for display), or nullptr.
    static engine::Node* TextVisible(const std::string& text);
    // The path of a node from its root ("Canvas/State_MainMenu/Play").
    static std::string PathOf(const engine::Node& node);
    // "State_MainMenu, popups: Popup_Confirm" for messages.
    static std::string OpenScreens();
    // True when the current state or an open popup has this name (node or class name).
    static bool ScreenOpen(const std::string& name);
};

}  // namespace Dorvek
