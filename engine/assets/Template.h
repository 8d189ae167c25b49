#pragma once
// Templates: JSON object trees that become nodes. A node entry:
//   { "name": "State_Main", "active": true, "layer": "UI",
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//     "components": [ { "type": "RectTransform", ...fields... }, { "type": "State_Main" } ],
//     "children": [ ...node entries... ] }
// A child entry may instead be { "template": "Game/Wheels/W_0", ...overrides of name/active/pose... }
// to place another template there, optionally with "overrides" of fields anywhere in the placed tree:
//   "overrides": { "Amount": { "components": { "Text": { "text": "2000" } } },
//                  "": { "components": { "RectTransform": { "anchoredPosition": [-230, -20] } } },
//                  "Icon/Glow": { "active": false } }
// Keys are paths from the placed root ("" is the root); node fields (name, active, layer, pose)
// replace the entry's, and each component's fields are merged into that component's entry (nested
// objects merge, other values replace) before it reads them. A path into a template placed inside
// the placed one is handed on to it. Paths and components that do not exist are logged. Component fields are
// read by Component::ReadFields; fields that refer to other nodes of the same template use paths from the
// template's root ("Panel/Button"; "" is the root itself), resolved through the TemplateLinker once the whole
// tree exists.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/scene/Node.h"

namespace engine {

class Template {
  public:
    Template(std::string path, Json root);
    const std::string& Path() const { return path_; }
    // The root node's name (the template's file name when the entry has none).
    const std::string& Name() const { return name_; }
    const Json& Root() const { return root_; }

    // Loads (cached) "path" through Assets; nullptr when missing or malformed (logged).
    static std::shared_ptr<const Template> Load(const std::string& path);

  private:
    std::string path_;
    std::string name_;
    Json root_;
};

// Resolves references inside one instantiation.
class TemplateLinker {
  public:
    explicit TemplateLinker(Node* root) : root_(root) {}
    void SetRoot(Node* root) { root_ = root; }
    // The node at `path` from the template root; nullptr when absent.
    Node* FindNode(const std::string& path) const;
    template <typename T>
    T* FindComponent(const std::string& path) const {
        Node* n = FindNode(path);
        return n ? n->GetComponent<T>() : nullptr;
    }
    // The same as handles; empty for an empty path, a missing node or a node without a T.
    Handle<Node> NodeAt(const std::string& path) const {
        return path.empty() ? Handle<Node>() : HandleOf(FindNode(path));
    }
    template <typename T>
    Handle<T> ComponentAt(const std::string& path) const {
        return path.empty() ? Handle<T>() : HandleOf(FindComponent<T>(path));
    }
    // Runs `fn` after every node and component of the tree exists and has read its fields.
    void Defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }
    void RunDeferred();

  private:
    Node* root_;
    std::vector<std::function<void()>> deferred_;
};

// Builds the template's tree under `parent` (nullptr: a scene root), reads every component's fields,
// links references, then creates the components (OnCreate/OnEnable) all together. Unknown component
// types are logged and skipped; the rest of the tree is still built. Returns the root node.
std::shared_ptr<Node> Instantiate(const Template& tmpl, Node* parent = nullptr);
// The same from a template path; nullptr when it cannot be loaded.
std::shared_ptr<Node> Instantiate(const std::string& templatePath, Node* parent = nullptr);

// Field helpers for ReadFields implementations.
glm::vec2 JsonVec2(const Json& j, glm::vec2 fallback = glm::vec2(0.0f));
glm::vec3 JsonVec3(const Json& j, glm::vec3 fallback = glm::vec3(0.0f));
glm::vec4 JsonColor(const Json& j, glm::vec4 fallback = glm::vec4(1.0f));

}  // namespace engine
