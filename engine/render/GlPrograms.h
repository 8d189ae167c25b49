#pragma once
// The compiled form of every ShaderLibrary program: GL program, engine uniform locations and one slot per
// material property, all resolved when the program is linked. Internal to the GL renderer.

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/ShaderLibrary.h"

namespace engine::gl {

// The texture unit every program's shadow map sampler reads; material textures use the units below.
constexpr int kShadowMapUnit = 7;
// The unit of the environment cube map every program's Reflected reads.
constexpr int kEnvMapUnit = 6;

struct PropertySlot {
    ShaderProperty::Kind kind = ShaderProperty::Kind::Color;
    PropertyId id = -1;
    glm::vec4 fallback{1.0f};
    GLint location = -1;     // the colour, float or sampler
    GLint stLocation = -1;   // textures: scale and offset
    GLint setLocation = -1;  // textures: 1 when set
    int unit = 0;            // textures: the unit the sampler reads
};

struct Program {
    GLuint id = 0;
    bool cullBack = true;
    GLint viewProj = -1, eye = -1, lightDir = -1, lightColor = -1, ambient = -1, pointPos = -1,
          pointColor = -1, pointCount = -1, fogColor = -1, fogDensity = -1, time = -1, exposure = -1,
          skyZenith = -1, skyHorizon = -1, skyGround = -1, shadowMatrix = -1, shadowTexel = -1,
          envCapture = -1;
    std::vector<PropertySlot> slots;
};

// A material's values in its program's slot order, refreshed when the material or program changes.
struct MaterialValues {
    int program = -1;
    std::uint64_t programRevision = 0;
    struct Value {
        glm::vec4 v{1.0f};
        Texture* texture = nullptr;
    };
    std::vector<Value> values;
    float blendDest = Material::kBlendOneMinusSrcAlpha;
};

class Programs {
  public:
    // Compiles programs registered since the last call. Call once per frame with the context current.
    void Sync();
    void Forget();  // the context is gone
    // The program for a ShaderLibrary id, "Standard" for an unknown or failed one.
    const Program& Get(int shaderId) const;
    int StandardId() const { return standard_; }
    // The material's values for `program`, resolved only when either changed.
    const MaterialValues& Resolve(const Material& material, int shaderId);
    // Sets the material's uniforms and binds its textures (the program must be in use).
    static void Apply(const Program& program, const MaterialValues& values);

  private:
    std::vector<Program> programs_;
    std::vector<std::uint64_t> builtRevision_;
    std::uint64_t revision_ = 0;
    int standard_ = 0;
};

}  // namespace engine::gl
