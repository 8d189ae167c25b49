/*
 * Keeps the list of enabled line renderers, supplies their points in world space and reads their
 * template fields. Components join the list in OnEnable and leave it in OnDisable.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

DORVEK_COMPONENT(LineRenderer);

namespace {
std::vector<LineRenderer*>& Registry() {
    static std::vector<LineRenderer*> all;
    return all;
}
}  // namespace

const std::vector<LineRenderer*>& LineRenderer::All() {
    return Registry();
}
void LineRenderer::OnEnable() {
    Registry().push_back(this);
}
void LineRenderer::OnDisable() {
    std::erase(Registry(), this);
}

std::vector<glm::vec3> LineRenderer::WorldPositions() const {
    std::vector<glm::vec3> out;
    WorldPositions(out);
    return out;
}

void LineRenderer::WorldPositions(std::vector<glm::vec3>& out) const {
    // Clearing a vector keeps its capacity, which is what lets a reused one avoid allocating.
    out.clear();
    if (useWorldSpace) {
        out.insert(out.end(), positions.begin(), positions.end());
        return;
    }
    for (const auto& p : positions) out.push_back(GetTransform().TransformPoint(p));
}

void LineRenderer::ReadFields(const Json& f, TemplateLinker&) {
    if (f.contains("positions") && f["positions"].is_array()) {
        // The list is replaced as a whole, not appended to; without an array the present points
        // stay.
        positions.clear();
        for (auto& p : f["positions"]) positions.push_back(JsonVec3(p));
    }
    // The shared width goes first so that the specific keys can override it: width 0.2 with
    // endWidth 0.05 tapers from 0.2 to 0.05. The colours below follow the same order.
    if (f.contains("width")) startWidth = endWidth = f.value("width", startWidth);
    startWidth = f.value("startWidth", startWidth);
    endWidth = f.value("endWidth", endWidth);
    if (f.contains("color")) startColor = endColor = JsonColor(f["color"]);
    if (f.contains("startColor")) startColor = JsonColor(f["startColor"]);
    if (f.contains("endColor")) endColor = JsonColor(f["endColor"]);
    useWorldSpace = f.value("useWorldSpace", useWorldSpace);
    loop = f.value("loop", loop);
    flat = f.value("flat", flat);
}

}  // namespace engine
