#pragma once
// One painted renderer of a car: the body (and every panel in body paint), the glass or the head lamps.
// It repaints material `materialIndex` of the renderer on its node through the Factory, only for the
// ids that changed since the last record it saw.

#include <cstdint>

#include "engine/scene/Component.h"
#include "game/cars/ICarCustomization.h"

namespace engine {
class Material;
}

namespace game {

class CarPart : public engine::Component, public ICarCustomization {
  public:
    enum class Type { Body = 0, Glass = 1, Light = 2 };

    Type type = Type::Body;
    int materialIndex = 0;
    std::int32_t bodyMaterialId = -1;
    std::int32_t vinylId = -1;
    std::int32_t vinylColorId = -1;
    std::int32_t glassMaterialId = -1;
    std::int32_t lightColorId = -1;

    void SetCostumization(const CarCustomization& customization) override;
    // The material this part paints (the renderer's own copy), or nullptr without a renderer.
    engine::Material* PaintedMaterial();
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
