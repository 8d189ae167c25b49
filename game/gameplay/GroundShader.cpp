/*
 * Holds the fragment shader for the ground and registers it, with its property defaults, under the
 * name "Ground". Registration runs from a constant's initializer, so no other code has to call it
 * at startup.
 */
#include "game/gameplay/GroundShader.h"

#include "engine/render/ShaderLibrary.h"

namespace game {
namespace {

// The numbers compared with code must match the constants in GroundShader.h. An alpha of 0.9 gives
// 18 and picks the first channel; 1.0 gives 20, matches nothing and leaves pick at zero, so shade
// is 1 and the gloss is unchanged. An unset detail texture has the same effect. With detail and
// patches both 0.5 the product is 1.0 * 1.0, so a mid-grey texture keeps the colour and only
// deviations from it lighten or darken.
const char* kGround = R"(
uniform vec4 uColor;
uniform float uGlossiness;
uniform sampler2D uDetailTex;
uniform float uDetailTexSet;
void main() {
    vec3 n = normalize(vNormal);
    // Surface code in the vertex alpha: asphalt, grass, dirt and sand pick one channel each.
    float code = floor(vColor.a * 20.0 + 0.5);
    vec4 pick = vec4(equal(vec4(code), vec4(18.0, 16.0, 14.0, 12.0)));
    pick *= uDetailTexSet;
    float textured = dot(pick, vec4(1.0));
    // World-space mapping, floors by x and z and walls along their own face, so no mesh needs UVs.
    vec3 an = abs(n);
    vec2 p = an.y > 0.6 ? vWorld.xz : (an.x > an.z ? vWorld.zy : vWorld.xy);
    vec4 fine = texture(uDetailTex, p * 0.25);
    // The same map a few dozen metres wide: patches of wear and colour that hide the 4 m repeat.
    vec4 broad = texture(uDetailTex, p * 0.021 + vec2(0.37, 0.61));
    float detail = dot(fine, pick);
    float patches = dot(broad, pick);
    // How strongly each surface shows its grain: coarse asphalt and dirt, soft grass and sand.
    float contrast = dot(pick, vec4(1.0, 0.5, 0.9, 0.6));
    float shade = 1.0 + contrast * ((0.45 + 1.1 * detail) * (0.78 + 0.44 * patches) - 1.0);
    vec3 albedo = uColor.rgb * vColor.rgb * shade;
    // Stones in the asphalt catch the sun; grass, dirt and sand stay matt.
    float gloss = uGlossiness * (1.0 - textured + pick.x * (0.3 + 1.2 * detail));
    fragColor = vec4(ApplyFog(ApplyLight(albedo, n, gloss)), 1.0);
}
)";

using Kind = engine::ShaderProperty::Kind;

}  // namespace

bool GroundShader::Register() {
    return engine::ShaderLibrary::Register({"Ground",
                                            "",
                                            kGround,
                                            {{"_Color", Kind::Color, glm::vec4(1.0f)},
                                             {"_Glossiness", Kind::Float, glm::vec4(0.1f)},
                                             {"_DetailTex", Kind::Texture, glm::vec4(0.5f)}},
                                            2000,
                                            true});
}

namespace {
// Exists for the side effect of its initializer; the value is not read here.
const bool registered = GroundShader::Register();
}

}  // namespace game
