/*
 * Turns JSON node entries into live node trees, in a build phase followed by a link phase.
 * BuildNode creates a node, attaches its components and lets them read their fields, then hands
 * each child to BuildEntry, which either recurses into BuildNode or places another template. A
 * placement builds from a patched copy of the cached JSON and has its own linker, so its paths
 * start at its own root. Work that components defer runs once their template's tree is complete,
 * and only the outermost Instantiate then creates the components, so they start with their links
 * in place.
 */
#include "engine/assets/Template.h"

#include <unordered_map>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"

namespace engine {

namespace {
// Nested templates may refer to each other; this bounds a cycle instead of overflowing the stack.
constexpr int kMaxNesting = 16;

// "Game/Wheels/W_0" gives "W_0"; a path without a slash is returned whole.
std::string FileName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Touches only what the entry mentions, so it can run twice on one node: first with a template's
// own root entry, then with the entry that places it, whose values win. "active" is left to the
// callers, because they treat it differently.
void ApplyNodeFields(Node& node, const Json& entry) {
    if (!entry.is_object()) return;
    if (auto it = entry.find("name"); it != entry.end() && it->is_string())
        node.SetName(it->get<std::string>());
    if (auto it = entry.find("layer"); it != entry.end()) {
        if (it->is_string()) {
            // An unknown layer name comes back negative and leaves the node's layer as it was.
            int layer = Layers::NameToLayer(it->get<std::string>());
            if (layer >= 0) node.SetLayer(layer);
        } else if (it->is_number_integer()) {
            node.SetLayer(it->get<int>());
        }
    }
    Transform& t = node.GetTransform();
    // A key that is present but malformed sets the helper's fallback instead of keeping the old
    // value. Scale passes 1 because the default fallback of 0 would collapse the node.
    if (auto it = entry.find("position"); it != entry.end()) t.SetLocalPosition(JsonVec3(*it));
    if (auto it = entry.find("rotation"); it != entry.end()) t.SetLocalEulerDegrees(JsonVec3(*it));
    if (auto it = entry.find("scale"); it != entry.end()) t.SetLocalScale(JsonVec3(*it, glm::vec3(1.0f)));
}

// The name a child entry's node will have: its own, its placed template's, or the default.
std::string EntryName(const Json& entry) {
    // This order has to match how BuildEntry and BuildNode name the node, since override paths are
    // matched against these names before any node exists.
    if (auto it = entry.find("name"); it != entry.end() && it->is_string()) return it->get<std::string>();
    if (auto it = entry.find("template"); it != entry.end() && it->is_string()) {
        if (auto inner = Template::Load(it->get<std::string>())) return inner->Name();
    }
    return "Node";
}

// The same test by which BuildEntry decides to place a template, so overrides and building agree
// on what counts as a placement.
bool IsPlacement(const Json& entry) {
    auto it = entry.find("template");
    return it != entry.end() && it->is_string();
}

// Applies one override to the node entry it names. Node fields replace the entry's own; "components"
// maps a component type to fields merged into that component's entry (objects merge, other values
// replace). On a placed template the override is handed on to that template's own overrides.
void ApplyOverride(Json& entry, const Json& patch, const std::string& path, const std::string& where) {
    if (!patch.is_object()) {
        Log::Error("[Template] " + where + ": the override of \"" + path + "\" is not an object");
        return;
    }
    for (const auto& [key, value] : patch.items()) {
        if (key != "components") {
            // Replaced whole, not merged, so a position override has to give all three numbers. On
            // a placement the value lands on the placing entry, which BuildEntry applies after the
            // inner root is built, so it still wins.
            entry[key] = value;
            continue;
        }
        if (!value.is_object()) {
            Log::Error("[Template] " + where + ": the component overrides of \"" + path +
                       "\" are not an object");
            continue;
        }
        if (IsPlacement(entry)) {
            // The components are written in the inner template's JSON, not in this entry, so the
            // patch is stored under "" (the inner root) and applied when BuildEntry places that
            // template. Merging keeps component overrides already stored there.
            entry["overrides"][""]["components"].merge_patch(value);
            continue;
        }
        for (const auto& [type, fields] : value.items()) {
            Json* component = nullptr;
            if (auto comps = entry.find("components"); comps != entry.end() && comps->is_array()) {
                // The first component of the type takes the patch; a second one of the same type
                // on this node cannot be reached.
                for (Json& c : *comps) {
                    if (c.is_object() && c.value("type", std::string()) == type) {
                        component = &c;
                        break;
                    }
                }
            }
            if (component == nullptr || !fields.is_object()) {
                Log::Error("[Template] " + where + ": \"" + path + "\" has no " + type +
                           " component to override");
                continue;
            }
            // A merge patch deletes a key whose new value is null, so the component then reads its
            // field as absent. The type is written back afterwards because BuildNode needs it and
            // a patch could have changed or removed it.
            component->merge_patch(fields);
            (*component)["type"] = type;
        }
    }
}

// Applies a placement's "overrides" ({ "path from the placed root": override, ... }) to a copy of
// the placed template's tree.
void ApplyOverrides(Json& root, const Json& overrides, const std::string& where) {
    if (!overrides.is_object()) {
        Log::Error("[Template] " + where + ": \"overrides\" is not an object");
        return;
    }
    // Each path is looked up in the tree as the earlier overrides left it, so renaming a node
    // changes the path that later ones must use.
    for (const auto& [path, patch] : overrides.items()) {
        // Walks one segment per turn. For "Icon/Glow" the first turn matches "Icon" and moves
        // start to 5, the second matches "Glow" and moves it to 9, the path's length, which ends
        // the loop. An empty path skips the loop with found still true and so patches the root.
        Json* entry = &root;
        std::size_t start = 0;
        bool found = true;
        while (found && start < path.size()) {
            std::size_t slash = path.find('/', start);
            std::string segment =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            start = slash == std::string::npos ? path.size() : slash + 1;
            found = false;
            auto children = entry->find("children");
            if (children == entry->end() || !children->is_array()) break;
            for (Json& child : *children) {
                // Among siblings with the same name the first one is taken.
                if (child.is_object() && EntryName(child) == segment) {
                    entry = &child;
                    found = true;
                    break;
                }
            }
            if (found && start < path.size() && IsPlacement(*entry)) {
                // The rest of the path lies inside a template placed here: it applies it itself.
                Json& handed = (*entry)["overrides"][path.substr(start)];
                // The placed template may already override the same inner path itself. Merging
                // keeps its fields and lets the outer patch win where both set one.
                if (handed.is_null()) handed = Json::object();
                handed.merge_patch(patch);
                entry = nullptr;
                break;
            }
        }
        // A null entry means the patch was handed on. If the rest of its path is wrong, that is
        // logged later, when the inner template is placed.
        if (entry == nullptr) continue;
        if (!found) {
            Log::Error("[Template] " + where + ": no node at override path \"" + path + "\"");
            continue;
        }
        ApplyOverride(*entry, patch, path, where);
    }
}

// What the recursion passes down: the linker that collects deferred work and the template path
// used in log messages. The linker is not owned and has to outlive the build.
struct Build {
    TemplateLinker* linker;
    std::string path;
};

// Declared ahead because BuildEntry and BuildNode call each other.
std::shared_ptr<Node> BuildNode(const Json& entry, Node* parent, const std::string& defaultName, Build& b,
                                int depth);

// Returns null for an entry that cannot be built. BuildNode ignores that for children, so one bad
// entry costs its own subtree and not its siblings.
std::shared_ptr<Node> BuildEntry(const Json& entry, Node* parent, Build& b, int depth) {
    if (!entry.is_object()) {
        Log::Error("[Template] " + b.path + ": a node entry is not an object");
        return nullptr;
    }
    if (auto it = entry.find("template"); it != entry.end() && it->is_string()) {
        // Depth grows only on entering a placed template, not with each level of children. A
        // template that places itself is therefore built 16 levels down, and the placement at
        // depth 16 is refused.
        if (depth >= kMaxNesting) {
            Log::Error("[Template] " + b.path + ": templates nest too deep at " + it->get<std::string>());
            return nullptr;
        }
        auto inner = Template::Load(it->get<std::string>());
        if (!inner) return nullptr;
        // The placed template links its own references against its own root.
        TemplateLinker innerLinker(nullptr);
        Build innerBuild{&innerLinker, inner->Path()};
        std::shared_ptr<Node> node;
        if (auto o = entry.find("overrides"); o != entry.end()) {
            // Must be a copy: the cached template is shared by everything that places it, and
            // patching it in place would leak these overrides into the others.
            Json root = inner->Root();
            ApplyOverrides(root, *o, b.path + " (placing " + inner->Path() + ")");
            node = BuildNode(root, parent, inner->Name(), innerBuild, depth + 1);
        } else {
            node = BuildNode(inner->Root(), parent, inner->Name(), innerBuild, depth + 1);
        }
        if (node) {
            // The inner tree is complete here, so its links can run now, ahead of the outer
            // template's.
            innerLinker.SetRoot(node.get());
            innerLinker.RunDeferred();
            // The placing entry goes on last so that its name, layer and pose win over the inner
            // root's. "active" is applied for true as well as false, which lets a placement switch
            // on a template that is saved inactive.
            ApplyNodeFields(*node, entry);
            if (auto a = entry.find("active"); a != entry.end() && a->is_boolean())
                node->SetActive(a->get<bool>());
        }
        return node;
    }
    return BuildNode(entry, parent, "", b, depth);
}

std::shared_ptr<Node> BuildNode(const Json& entry, Node* parent, const std::string& defaultName, Build& b,
                                int depth) {
    if (!entry.is_object()) {
        Log::Error("[Template] " + b.path + ": a node entry is not an object");
        return nullptr;
    }
    // Only a template's root gets a default name, the template's own; other nodes without a name
    // become "Node".
    std::string name = entry.value("name", defaultName.empty() ? std::string("Node") : defaultName);
    auto node = Node::Create(name, parent);
    ApplyNodeFields(*node, entry);
    // Inactive nodes are built inactive, so their components are created but not enabled.
    if (auto a = entry.find("active"); a != entry.end() && a->is_boolean() && !a->get<bool>())
        node->SetActive(false);

    if (auto comps = entry.find("components"); comps != entry.end() && comps->is_array()) {
        for (const Json& c : *comps) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                Log::Error("[Template] " + b.path + ": a component entry has no type");
                continue;
            }
            std::string type = c["type"].get<std::string>();
            // std::type_index has no default constructor, so it starts as void until Create
            // supplies the component's real type.
            std::type_index ti = typeid(void);
            auto component = ComponentRegistry::Create(type, &ti);
            if (!component) {
                Log::Error("[Template] " + b.path + ": unknown component type " + type);
                continue;
            }
            if (auto e = c.find("enabled"); e != c.end() && e->is_boolean())
                component->SetEnabled(e->get<bool>());
            // Attach takes the component over and leaves the local pointer empty, so the address
            // is kept for ReadFields.
            Component* raw = component.get();
            node->Attach(std::move(component), ti, true);
            // When reading throws, the component stays attached with whatever it had read so far,
            // and the build goes on.
            try {
                raw->ReadFields(c, *b.linker);
            } catch (const std::exception& e) {
                Log::Exception("[Template] " + b.path + ": " + type + " fields", e);
            }
        }
    }
    if (auto children = entry.find("children"); children != entry.end() && children->is_array()) {
        // The returned pointer is dropped, so a child lives on only through its parent's
        // ownership.
        for (const Json& child : *children) BuildEntry(child, node.get(), b, depth);
    }
    return node;
}
}  // namespace

// The name is worked out from the members, because the parameters have been moved from by then.
Template::Template(std::string path, Json root) : path_(std::move(path)), root_(std::move(root)) {
    name_ = root_.is_object() && root_.contains("name") && root_["name"].is_string()
                ? root_["name"].get<std::string>()
                : FileName(path_);
}

// The cache holds strong references and has no eviction, so a file changed on disk is not read
// again. Failures are not stored and are tried afresh on each call. The map has no lock, so calls
// from different threads must not overlap.
std::shared_ptr<const Template> Template::Load(const std::string& path) {
    static std::unordered_map<std::string, std::shared_ptr<const Template>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto json = Assets::ReadJson(path);
    if (!json) return nullptr;
    if (!json->is_object()) {
        Log::Error("[Template] " + path + " is not a node object");
        return nullptr;
    }
    auto t = std::make_shared<const Template>(path, std::move(*json));
    cache.emplace(path, t);
    return t;
}

// Null until SetRoot has run, which is why components look up nodes in deferred work and not
// directly in ReadFields. An empty path means the root here, whereas NodeAt and ComponentAt treat
// it as no reference.
Node* TemplateLinker::FindNode(const std::string& path) const {
    if (root_ == nullptr) return nullptr;
    if (path.empty() || path == ".") return root_;
    return root_->Find(path);
}

void TemplateLinker::RunDeferred() {
    // The list is moved out first, so a function that calls Defer adds to a fresh list and does
    // not disturb this loop. What it adds waits for another RunDeferred.
    auto work = std::move(deferred_);
    deferred_.clear();
    for (auto& fn : work) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Exception("[Template] link", e);
        }
    }
}

std::shared_ptr<Node> Instantiate(const Template& tmpl, Node* parent) {
    // References resolve against the root, which exists only once building has started.
    TemplateLinker linker(nullptr);
    Build b{&linker, tmpl.Path()};
    auto root = BuildNode(tmpl.Root(), parent, tmpl.Name(), b, 0);
    if (!root) return nullptr;
    // The order matters: links need the finished tree, and components need their links before they
    // are created. Placed templates go through BuildEntry and not through here, so creation
    // happens once for the whole tree.
    linker.SetRoot(root.get());
    linker.RunDeferred();
    root->CreateDeferredComponents();
    return root;
}

std::shared_ptr<Node> Instantiate(const std::string& templatePath, Node* parent) {
    auto t = Template::Load(templatePath);
    if (!t) return nullptr;
    return Instantiate(*t, parent);
}

glm::vec2 JsonVec2(const Json& j, glm::vec2 fallback) {
    if (!j.is_array() || j.size() < 2 || !j[0].is_number() || !j[1].is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>()};
}

// All or nothing: [1, 2] or an array holding a string gives the whole fallback, and elements past
// the third are ignored.
glm::vec3 JsonVec3(const Json& j, glm::vec3 fallback) {
    if (!j.is_array() || j.size() < 3) return fallback;
    for (int i = 0; i < 3; ++i)
        if (!j[static_cast<std::size_t>(i)].is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Accepts hex text with or without '#', or an array of three or more numbers. "#FF8000" becomes
// about (1, 0.502, 0, 1), with alpha 1 unless two more digits give it. Array values are taken as
// they stand, neither divided by 255 nor clamped.
glm::vec4 JsonColor(const Json& j, glm::vec4 fallback) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#') s.erase(0, 1);
        if (s.size() != 6 && s.size() != 8) return fallback;
        // Checked up front because std::stoi throws on a pair like "GG" and quietly reads "1G" as
        // 1.
        for (char ch : s)
            if (!std::isxdigit(static_cast<unsigned char>(ch))) return fallback;
        auto byte = [&](int i) {
            return std::stoi(s.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16) / 255.0f;
        };
        return {byte(0), byte(1), byte(2), s.size() == 8 ? byte(3) : 1.0f};
    }
    if (!j.is_array() || j.size() < 3) return fallback;
    for (const auto& v : j)
        if (!v.is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f};
}

}  // namespace engine
