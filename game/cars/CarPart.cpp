/*
 * Applies a customization record to one material of the node's renderer, choosing the Factory
 * calls by part type. The ids last applied are kept in the part and compared with each new record,
 * so an unchanged id costs no material work. PaintedMaterial is looked up first on each call.
 */
#include "game/cars/CarPart.h"

#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/cars/Factory.h"

namespace game {

DORVEK_COMPONENT(CarPart);

engine::Material* CarPart::PaintedMaterial() {
    auto* r = GetNode().GetComponent<engine::MeshRenderer>();
    // The negative test comes before the cast, which would turn -1 into a huge unsigned index.
    if (!r || materialIndex < 0 || static_cast<std::size_t>(materialIndex) >= r->Materials().size())
        return nullptr;
    return r->GetMaterial(static_cast<std::size_t>(materialIndex)).get();
}

void CarPart::SetCostumization(const CarCustomization& c) {
    engine::Material* m = PaintedMaterial();
    // Leaving before any id is recorded matters: once a material is available, the same record
    // still counts as new and gets painted.
    if (!m) return;
    switch (type) {
        case Type::Body:
            // Body, vinyl and vinyl colour are tracked separately. Going from vinyl 2 to 3 with
            // the other ids equal calls SetVinyl alone. The stored ids start at -1, so a first
            // record holding -1 leaves the material as it came.
            if (bodyMaterialId != c.bodyMaterialId) {
                bodyMaterialId = c.bodyMaterialId;
                Factory::Materials::SetBody(c.bodyMaterialId, *m);
            }
            if (vinylId != c.vinylId) {
                vinylId = c.vinylId;
                Factory::Materials::SetVinyl(c.vinylId, *m);
            }
            if (vinylColorId != c.vinylColorId) {
                vinylColorId = c.vinylColorId;
                Factory::Materials::SetVinylColor(c.vinylColorId, *m);
            }
            break;
        case Type::Glass:
            if (glassMaterialId != c.glassMaterialId) {
                glassMaterialId = c.glassMaterialId;
                Factory::Materials::SetGlass(c.glassMaterialId, *m);
            }
            break;
        case Type::Light:
            if (lightColorId != c.lightColorId) {
                lightColorId = c.lightColorId;
                Factory::Materials::SetLight(c.lightColorId, *m);
            }
            break;
    }
}

void CarPart::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    materialIndex = f.value("materialIndex", materialIndex);
    if (f.contains("partType")) {
        const auto& t = f["partType"];
        // An integer outside the enum matches no case in SetCostumization, so such a part is never
        // painted.
        if (t.is_number_integer()) type = static_cast<Type>(t.get<int>());
        if (t.is_string()) {
            const std::string s = t.get<std::string>();
            // Any string other than Glass or Light means Body.
            type = s == "Glass" ? Type::Glass : s == "Light" ? Type::Light : Type::Body;
        }
    }
}

}  // namespace game
