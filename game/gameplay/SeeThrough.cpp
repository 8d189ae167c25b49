/*
 * Builds a parallel material list in which opaque entries are replaced by new alpha-blended
 * copies. Null and already transparent entries are passed on as the same pointers, so indices
 * still match the input and the source materials are not modified.
 */
#include "game/gameplay/SeeThrough.h"

#include <glm/glm.hpp>

#include "engine/render/Material.h"

namespace game {

std::vector<std::shared_ptr<engine::Material>> SeeThroughMaterials(
    const std::vector<std::shared_ptr<engine::Material>>& materials, float alpha, bool* changed) {
    std::vector<std::shared_ptr<engine::Material>> out;
    out.reserve(materials.size());
    if (changed != nullptr) *changed = false;
    for (const auto& m : materials) {
        if (m == nullptr || m->IsTransparent()) {
            out.push_back(m);
            continue;
        }
        auto g = std::make_shared<engine::Material>("Transparent");
        g->CopyPropertiesFrom(*m);
        // Paint keeps its colour in _ColorA; everything else in _Color.
        glm::vec4 colour = m->HasColor("_Color") ? m->Color() : m->GetColor("_ColorA", glm::vec4(1.0f));
        // Alpha is replaced, not multiplied: 0.8 in the source with 0.5 requested gives 0.5. This
        // and the blend factor are set after the property copy so that copied values cannot
        // override them.
        colour.a = alpha;
        g->SetColor(colour);
        g->SetFloat("_BlendDest", engine::Material::kBlendOneMinusSrcAlpha);
        out.push_back(std::move(g));
        if (changed != nullptr) *changed = true;
    }
    return out;
}

}  // namespace game
