/*
 * Walks the scene depth first from each root and appends one line per node to a single string
 * shared by the recursion, so a parent comes before its children and siblings keep their order.
 */
#include "framework/console/SceneTree.h"

#include <cstdio>

#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace Dorvek {
namespace {
void Append(std::string& out, const engine::Node& node, int depth) {
    // Two spaces a level: a root's grandchild, at depth 2, starts after four.
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += node.Name();
    if (!node.ActiveSelf()) out += " (inactive)";
    for (const auto& c : node.Components())
        out += " [" + (c->TypeName().empty() ? std::string("?") : c->TypeName()) + "]";
    if (const auto* rect = node.GetComponent<engine::RectTransform>()) {
        const engine::Rect& r = rect->WorldRect();
        char buf[96];
        std::snprintf(buf, sizeof buf, " rect(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
        out += buf;
    }
    out += '\n';
    for (const auto& child : node.Children()) Append(out, *child, depth + 1);
}
}  // namespace

std::string SceneTreeText() {
    std::string out;
    for (const auto& root : engine::World::Roots()) Append(out, *root, 0);
    return out;
}

}  // namespace Dorvek
