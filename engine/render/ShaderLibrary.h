#pragma once
// engine::ShaderLibrary: named shader programs any module can add (the car paint, glass, lamps...).
// A program is GLSL ES 3.00 source without its #version line (the renderer prepends "#version 300 es"
// on GLES and "#version 330 core" on desktop GL) plus the material properties it reads. Registration
// needs no GL context; the renderer compiles each program once, on the first frame after it is added,
// and resolves every uniform location then, so a draw never looks a name up.
//
// What a program receives:
// - vertex inputs (only when it brings its own vertex stage): aPos 0, aNormal 1, aUv 2, aColor 3,
//   the instance's model matrix aModel 4-7 and normal matrix aNormalMat 8-10;
// - the standard vertex stage's outputs: vWorld, vNormal (world space), vUv, vColor;
// - the engine's uniforms and helpers, prepended to the fragment body (see kShaderCommon in
//   ShaderLibrary.cpp): uViewProj, uEye, uLightDir, uLightColor, uAmbient, up to four point lights,
//   uFogColor (ambient, point and fog colours in linear light), uFogDensity, uTime; `vec3 ApplyLight(vec3
//   albedo, vec3 n, float gloss)`, `vec3 Reflected(vec3 dir, float rough)` (the environment cube map: the
//   sky, or the room of the active ReflectionProbe; linear light) and `vec3 ApplyFog(vec3 c)`;
// - per material property "_Name": a colour as `uniform vec4 uName`, a float as `uniform float uName`, a
//   texture as `uniform sampler2D uName`, its scale and offset as `uniform vec4 uNameST`
//   (scale xy, offset zw) and `uniform float uNameSet` (1 when the material has that texture).
// The fragment stage writes `out vec4 fragColor`.
//
// Transparency, blending and culling follow the material: render queue 3000 and above is drawn after
// the opaque queue, back to front, without depth writes; "_BlendDest" picks the destination factor
// (1 = one, additive glow; 10 = one minus source alpha, see-through glass).

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A material property name ("_ColorA") as a small integer, the same for the whole run.
using PropertyId = int;
PropertyId PropertyToId(std::string_view name);
const std::string& PropertyName(PropertyId id);

struct ShaderProperty {
    enum class Kind { Color, Float, Texture };
    std::string name;  // "_ColorA"
    Kind kind = Kind::Color;
    glm::vec4 fallback{1.0f};  // used when the material does not set it (a float reads .x)
    PropertyId id = -1;        // filled by Register
};

struct ShaderSource {
    std::string name;      // "CarPaint"; what Material::SetShader and material assets name
    std::string vertex;    // empty: the standard vertex stage
    std::string fragment;  // body after the common block
    std::vector<ShaderProperty> properties;
    int renderQueue = 2000;  // the queue a material takes when it picks this shader
    bool cullBack = true;    // false draws both faces (thin glass)
};

class ShaderLibrary {
  public:
    // Adds or replaces the program `source.name`; false (logged) when the name or fragment is empty or
    // a property is named twice. Replacing recompiles it on the next frame.
    static bool Register(ShaderSource source);
    // The program's id, or -1 when no program has that name. Ids stay valid for the run.
    static int Find(std::string_view name);
    static const ShaderSource& Get(int id);
    static std::size_t Count();
    // Bumped by every Register, so the renderer knows when to compile.
    static std::uint64_t Revision();
    // The Revision at which program `id` was last registered.
    static std::uint64_t ProgramRevision(int id);
    // The block prepended to every fragment stage (engine uniforms and lighting helpers).
    static const char* CommonFragmentBlock();
    static const char* StandardVertexStage();
};

}  // namespace engine
