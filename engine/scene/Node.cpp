/*
 * Builds the node tree and keeps the component lifecycle in step with it. Switching a node or
 * moving it under another parent compares its activity in the hierarchy before and after, and a
 * difference walks the subtree to run OnEnable or OnDisable. Components come in through Attach,
 * which either starts them at once or leaves them for CreateDeferredComponents. In both cases the
 * order is OnCreate, OnEnable, then a place in the World's queue for OnStart. Destruction is
 * handed to the World as a queued request.
 */
#include "engine/scene/Node.h"

#include <sstream>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/World.h"

namespace engine {

Node::Node(const std::string& name) : name_(name), transform_(*this) {}
Node::~Node() = default;

std::shared_ptr<Node> Node::Create(const std::string& name, Node* parent) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<Node> node(new Node(name));
    // A destroyed parent counts as none: the new node becomes a root instead of joining a dead
    // tree.
    if (parent != nullptr && !parent->destroyed_) {
        node->parent_ = parent;
        parent->children_.push_back(node);
    } else {
        World::AddRoot(node);
    }
    return node;
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n != nullptr; n = n->parent_)
        if (!n->active_) return false;
    return !destroyed_;
}

bool Node::IsPersistent() const {
    const Node* n = this;
    while (n->parent_ != nullptr) n = n->parent_;
    return n->persistent_;
}

void Node::SetActive(bool active) {
    if (active_ == active || destroyed_) return;
    bool was = ActiveInHierarchy();
    active_ = active;
    // Under an inactive ancestor both values are false, so only the flag changes and no callback
    // runs.
    bool now = ActiveInHierarchy();
    if (was != now) PropagateActive(now);
}

namespace {

// Snapshots of the lists PropagateActive walks, one pair per depth of the walk (a callback may switch
// another node, which walks again one level deeper). They keep their memory between walks, so showing
// and hiding a panel allocates nothing once each depth has been used. Read by index: a deeper walk may
// add a level and move the others.
struct ActiveWalk {
    std::vector<std::vector<std::shared_ptr<Component>>> components;
    std::vector<std::vector<std::shared_ptr<Node>>> children;
    std::size_t depth = 0;
};
thread_local ActiveWalk walk;

}  // namespace

void Node::PropagateActive(bool becameActive) {
    // Work on copies: a callback may add components or children while we walk.
    const std::size_t d = walk.depth++;
    if (walk.components.size() <= d) {
        walk.components.resize(d + 1);
        walk.children.resize(d + 1);
    }
    walk.components[d].assign(components_.begin(), components_.end());
    for (std::size_t i = 0; i < walk.components[d].size(); ++i) {
        Component* c = walk.components[d][i].get();
        // Components still waiting for CreateDeferredComponents are skipped; that method enables
        // them after their OnCreate.
        if (c->destroyed_ || !c->created_ || !c->enabled_) continue;
        if (becameActive && !c->live_) {
            // Set before the callback, so a nested walk started from OnEnable sees this component
            // as live and does not enable it twice.
            c->live_ = true;
            World::CallSafely(c, "OnEnable", &Component::OnEnable);
            if (!c->started_)
                World::ComponentNeedsStart(c);
            else
                World::ComponentBecameLive(c);
        } else if (!becameActive && c->live_) {
            c->live_ = false;
            World::CallSafely(c, "OnDisable", &Component::OnDisable);
        }
    }
    walk.components[d].clear();
    walk.children[d].assign(children_.begin(), children_.end());
    for (std::size_t i = 0; i < walk.children[d].size(); ++i) {
        Node* child = walk.children[d][i].get();
        // A child that is itself switched off stays inactive whatever its parents do, so its
        // subtree has no change to report.
        if (child->active_ && !child->destroyed_) child->PropagateActive(becameActive);
    }
    walk.children[d].clear();
    --walk.depth;
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this || destroyed_) return;
    if (parent != nullptr && parent->IsDescendantOf(this)) return;  // would make a cycle
    // The world pose is read before the links change, because it is computed through the parent
    // chain.
    glm::vec3 pos = transform_.Position();
    glm::quat rot = transform_.Rotation();
    glm::vec3 scale = transform_.LossyScale();
    bool was = ActiveInHierarchy();

    // The old parent's list may hold the last reference; this one keeps the node alive between the
    // two lists.
    std::shared_ptr<Node> self = shared_from_this();
    if (parent_ != nullptr) {
        std::erase_if(parent_->children_, [this](const std::shared_ptr<Node>& n) { return n.get() == this; });
    } else {
        World::DetachRoot(this);
    }
    parent_ = parent;
    if (parent != nullptr) {
        parent->children_.push_back(self);
        // IsPersistent reads the flag of the topmost node only. Clearing it here means a node
        // later moved back to the roots is not persistent until DontDestroyOnLoad is called again.
        persistent_ = false;
    } else {
        World::AddRoot(self);
    }
    if (worldPositionStays) {
        transform_.SetPosition(pos);
        transform_.SetRotation(rot);
        glm::vec3 parentScale = parent ? parent->transform_.LossyScale() : glm::vec3(1.0f);
        // World scale 2 under a parent of scale 4 gives local scale 0.5; the floor prevents a
        // division by zero.
        transform_.SetLocalScale(scale / glm::max(parentScale, glm::vec3(1e-6f)));
    }
    bool now = ActiveInHierarchy();
    if (was != now) PropagateActive(now);
}

Node* Node::Find(const std::string& path) const {
    const Node* current = this;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/')) {
        // Empty parts are skipped, so "a//b" equals "a/b" and an empty path returns this node.
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (auto& c : current->children_)
            if (!c->destroyed_ && c->name_ == part) {
                next = c.get();
                break;
            }
        if (next == nullptr) return nullptr;
        current = next;
    }
    return const_cast<Node*>(current);
}

Node* Node::FindInDescendants(const std::string& name) {
    if (name_ == name && !destroyed_) return this;
    for (auto& c : children_)
        if (Node* n = c->FindInDescendants(name)) return n;
    return nullptr;
}

bool Node::IsDescendantOf(const Node* ancestor) const {
    for (const Node* n = this; n != nullptr; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

void Node::Attach(std::shared_ptr<Component> component, std::type_index type, bool deferCreate) {
    Component* c = component.get();
    c->node_ = this;
    c->typeName_ = ComponentRegistry::NameOf(type);
    components_.push_back(std::move(component));
    if (deferCreate) return;
    c->created_ = true;
    World::CallSafely(c, "OnCreate", &Component::OnCreate);
    // OnCreate may have destroyed or disabled the component, or toggled the node so that
    // PropagateActive already enabled it; each case is tested before OnEnable.
    if (!c->destroyed_ && c->enabled_ && ActiveInHierarchy() && !c->live_) {
        c->live_ = true;
        World::CallSafely(c, "OnEnable", &Component::OnEnable);
        World::ComponentNeedsStart(c);
    }
}

void Node::CreateDeferredComponents() {
    // All OnCreate calls first, so every component of the tree can see the others fully read.
    std::vector<Component*> created;
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (auto& c : n->components_)
            if (!c->created_ && !c->destroyed_) created.push_back(c.get());
        // Pushed in reverse so that children are popped in list order, with parents before their
        // children.
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    }
    // Callbacks below may drop components from their nodes; these references keep the raw pointers
    // in created valid.
    std::vector<std::shared_ptr<Component>> keep;
    keep.reserve(created.size());
    for (Component* c : created) keep.push_back(c->shared_from_this());
    for (Component* c : created) {
        c->created_ = true;
        World::CallSafely(c, "OnCreate", &Component::OnCreate);
    }
    for (Component* c : created) {
        if (!c->destroyed_ && c->enabled_ && c->node_->ActiveInHierarchy() && !c->live_) {
            c->live_ = true;
            World::CallSafely(c, "OnEnable", &Component::OnEnable);
            World::ComponentNeedsStart(c);
        }
    }
}

Component* Node::AddComponent(const std::string& typeName) {
    // A placeholder that Create replaces with the real type, which Attach needs to look up the
    // registered name.
    std::type_index type = typeid(void);
    auto c = ComponentRegistry::Create(typeName, &type);
    if (!c) return nullptr;
    Component* raw = c.get();
    Attach(std::move(c), type);
    return raw;
}

void Destroy(Node* node, float delaySeconds) {
    if (node != nullptr) World::QueueDestroy(node, delaySeconds);
}
void Destroy(Component* component, float delaySeconds) {
    if (component != nullptr) World::QueueDestroy(component, delaySeconds);
}
void DontDestroyOnLoad(Node* node) {
    if (node == nullptr) return;
    Node* root = node;
    while (root->Parent() != nullptr) root = root->Parent();
    // Only a root's flag counts, so a nested node is first moved to the roots with its world pose
    // kept.
    if (root != node) node->SetParent(nullptr, true);
    node->persistent_ = true;
}

}  // namespace engine
