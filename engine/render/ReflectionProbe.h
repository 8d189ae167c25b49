#pragma once
// engine::ReflectionProbe: a point whose surroundings glossy surfaces reflect instead of the sky (the
// garage's room). While one is enabled the renderer draws the scene around it into a cube map once,
// when it is enabled and whenever Refresh is called, and every program's Reflected reads that map;
// without one they read the cube map made from the sky. The probe's own picture leaves out the layers
// of `ignoredLayers` (the cars standing at it: a car must not mirror itself).

#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class ReflectionProbe : public Component {
  public:
    int size = 128;  // texels along a cube face
    float nearClip = 0.1f, farClip = 200.0f;
    std::uint32_t ignoredLayers = 0;  // a mask, see Layers::Mask

    // The probe reflections come from: the one enabled last, nullptr when none is.
    static ReflectionProbe* Active();
    // Asks for the picture to be drawn again on the next frame (the room changed).
    void Refresh() { ++revision_; }
    // Changes whenever the picture must be drawn again (enabled, refreshed).
    std::uint64_t Revision() const { return revision_; }

    void OnEnable() override;
    void OnDisable() override;
    // "size", "near", "far", "ignoreLayers" (layer names).
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    std::uint64_t revision_ = 0;
};

}  // namespace engine
