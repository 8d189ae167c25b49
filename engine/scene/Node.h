#pragma once
// engine::Node: a scene object. It has a name, an active flag, a layer and a transform; it owns its
// components and its children. Nodes live in the World (the loaded scene plus the persistent set)
// until destroyed through engine::Destroy, which takes effect at the end of the frame (or after a
// delay of game time), never in the middle of a callback.

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Transform.h"

namespace engine {

class Node : public std::enable_shared_from_this<Node> {
  public:
    // Creates a node under `parent` (nullptr: a root of the loaded scene).
    static std::shared_ptr<Node> Create(const std::string& name, Node* parent = nullptr);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    bool IsDestroyed() const { return destroyed_; }
    bool IsPersistent() const;

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    Node* Parent() const { return parent_; }
    // Moves this node under `parent` (nullptr: to the roots). With worldPositionStays the world pose is
    // kept, else the local pose.
    void SetParent(Node* parent, bool worldPositionStays = true);
    const std::vector<std::shared_ptr<Node>>& Children() const { return children_; }
    std::size_t ChildCount() const { return children_.size(); }
    Node* Child(std::size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    // A descendant by "a/b/c" path of child names; nullptr when absent.
    Node* Find(const std::string& path) const;
    // The first descendant (depth first, self included) with this name.
    Node* FindInDescendants(const std::string& name);
    bool IsDescendantOf(const Node* ancestor) const;

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c), std::type_index(typeid(T)));
        return raw;
    }
    // Adds a component created by the registry from its type name; nullptr for an unknown name.
    Component* AddComponent(const std::string& typeName);

    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // The same into `out` (cleared first), so a caller that keeps the vector reuses its memory.
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) {
        out.clear();
        CollectInChildren<T>(out, includeInactive);
    }
    template <typename T>
    T* GetComponentInParent() {
        for (Node* n = this; n != nullptr; n = n->parent_)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

    // Template instantiation builds a whole tree first and creates its components afterwards.
    void Attach(std::shared_ptr<Component> component, std::type_index type, bool deferCreate = false);
    // Runs the lifecycle start (OnCreate, then OnEnable where active) of every component of this
    // subtree that was attached with deferCreate.
    void CreateDeferredComponents();

  private:
    friend class World;
    friend struct WorldAccess;
    friend void DontDestroyOnLoad(Node* node);
    explicit Node(const std::string& name);
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
    }
    void PropagateActive(bool becameActive);

    std::string name_;
    bool active_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    int layer_ = 0;
    Transform transform_;
    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

// Destroys a node (with its children and components) or a single component at the end of this frame,
// or once `delaySeconds` of game time have passed.
void Destroy(Node* node, float delaySeconds = 0.0f);
void Destroy(Component* component, float delaySeconds = 0.0f);
// Keeps a root node (and its subtree) alive across scene loads.
void DontDestroyOnLoad(Node* node);

}  // namespace engine
