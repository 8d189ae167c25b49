/*
 * Turns the names used in scripts into scene nodes and pixel positions, and nodes back into paths
 * for messages. A path is split into names once, then the tree under each root is walked and every
 * live node tested, which gathers matches in tree order; the lookups pick the last suitable one.
 * Nothing is cached, so each call sees the scene as it is now and pays for a full walk. The
 * results are plain pointers into the scene, so look a node up again after letting frames pass.
 */
#include "framework/console/ScreenNodes.h"

#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/GameManager.h"
#include "framework/localization/Extensions.h"

namespace Dorvek {
namespace {
// Empty names are dropped: "/A//B/" gives A and B, while "" and "/" give no parts at all. The
// leading slash is lost here, so All reads it from the path itself.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// The last name is the node's own; the names before it are ancestors in that order, not necessarily
// direct parents ("Popup_Confirm/OkButton" finds Popup_Confirm/Panel/Buttons/OkButton).
bool Matches(const engine::Node& node, const std::vector<std::string>& parts, bool anchored) {
    // Needs at least one part, which All ensures. Comparing the node's own name first spares most
    // nodes the climb to the root.
    if (node.Name() != parts.back()) return false;
    const engine::Node* root = &node;
    while (root->Parent()) root = root->Parent();
    std::size_t first = 0;
    if (anchored) {
        if (root->Name() != parts.front()) return false;
        // A single name after the slash can only mean a root: "/Canvas" does not match a Canvas
        // deeper down.
        if (parts.size() == 1) return root == &node;
        first = 1;
    }
    const engine::Node* n = node.Parent();
    // Goes through the remaining names from right to left while climbing. Taking the nearest
    // ancestor that fits leaves the most ancestors for the names still to come, so no backtracking
    // is needed. The test runs before the decrement: with three parts, i takes 1 and 0, or only 1
    // when anchored, since the root has already matched part 0.
    for (std::size_t i = parts.size() - 1; i-- > first;) {
        while (n && (n->Name() != parts[i] || (anchored && n == root))) n = n->Parent();
        if (!n) return false;
        // Moves above the match so that one node cannot stand for two names.
        n = n->Parent();
    }
    // When anchored, the root has used up the first name, so "/A/A" needs a second A below it.
    return !anchored || &node != root;
}

void Collect(engine::Node& node, const std::vector<std::string>& parts, bool anchored,
             std::vector<engine::Node*>& out) {
    // Returning here leaves out the whole subtree of a destroyed node as well.
    if (node.IsDestroyed()) return;
    if (Matches(node, parts, anchored)) out.push_back(&node);
    for (const auto& child : node.Children()) Collect(*child, parts, anchored, out);
}

std::vector<engine::Node*> All(const std::string& path) {
    std::vector<engine::Node*> found;
    const std::vector<std::string> parts = Split(path);
    if (parts.empty()) return found;
    const bool anchored = !path.empty() && path[0] == '/';
    for (const auto& root : engine::World::Roots()) Collect(*root, parts, anchored, found);
    return found;
}

bool Names(const GameState* s, const std::string& name) {
    return s && !s->IsDestroyed() && (s->GetNode().Name() == name || s->TypeName() == name);
}
}  // namespace

engine::Node* ScreenNodes::Find(const std::string& path) {
    engine::Node* best = nullptr;
    // Later matches overwrite earlier ones, which is how the last active node wins.
    for (engine::Node* n : All(path))
        if (n->ActiveInHierarchy()) best = n;
    return best;
}

engine::Node* ScreenNodes::FindAny(const std::string& path) {
    auto all = All(path);
    return all.empty() ? nullptr : all.back();
}

std::optional<glm::vec2> ScreenNodes::CentrePixels(engine::Node& node) {
    auto* rect = node.GetComponent<engine::RectTransform>();
    auto* canvas = node.GetComponentInParent<engine::Canvas>();
    if (!rect || !canvas) return std::nullopt;
    const engine::Rect& r = rect->WorldRect();
    // With a rectangle at (10, 20) sized 200x80 and a scale of 2, the centre is (110, 60) in
    // layout units and (220, 120) in pixels.
    return glm::vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f) * PixelsPerUnit(node);
}

float ScreenNodes::PixelsPerUnit(engine::Node& node) {
    auto* canvas = node.GetComponentInParent<engine::Canvas>();
    if (!canvas) return 1.0f;
    engine::Canvas* root = canvas->RootCanvas();
    // A nested canvas takes the scale of its root canvas; its own is used only when no root is
    // reported.
    return (root ? root : canvas)->ScaleFactor();
}

engine::Node* ScreenNodes::TextVisible(const std::string& text) {
    // An empty string is found in every string, so without this the first enabled text would
    // match.
    if (text.empty()) return nullptr;
    const std::string shaped = Localization::Extensions::Persian(text, true);
    for (engine::Text* t : engine::World::FindObjectsOfType<engine::Text>()) {
        if (!t->IsActiveAndEnabled()) continue;
        const std::string& shown = t->GetText();
        if (shown.find(text) != std::string::npos ||
            (!shaped.empty() && shown.find(shaped) != std::string::npos))
            return &t->GetNode();
    }
    return nullptr;
}

std::string ScreenNodes::PathOf(const engine::Node& node) {
    std::string path = node.Name();
    for (const engine::Node* n = node.Parent(); n; n = n->Parent()) path = n->Name() + "/" + path;
    return path;
}

std::string ScreenNodes::OpenScreens() {
    GameState* state = GameManager::CurrentState();
    std::string text = state && !state->IsDestroyed() ? state->GetNode().Name() : std::string("no state");
    std::string popups;
    // A popup handle that yields null is left out of the list.
    for (const auto& p : GameManager::Popups())
        if (GameState* popup = p.Get()) popups += (popups.empty() ? "" : ", ") + popup->GetNode().Name();
    return text + (popups.empty() ? ", no popup" : ", popups: " + popups);
}

bool ScreenNodes::ScreenOpen(const std::string& name) {
    if (Names(GameManager::CurrentState(), name)) return true;
    for (const auto& p : GameManager::Popups())
        if (Names(p.Get(), name)) return true;
    return false;
}

}  // namespace Dorvek
