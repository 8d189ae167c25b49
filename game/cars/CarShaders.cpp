/*
 * Keeps the fragment source of three car programs as text and hands each one to the shader library
 * while static objects are initialised. Every source takes the surface normal and the direction to
 * the eye, builds a colour in linear light from them and passes it through ApplyFog last. They
 * call helpers such as ToLinear and Sunlit from the common block, so none of them compiles alone.
 * A property "_X" in a registration table pairs with the uniform "uX" in the source, so the two
 * names have to change together.
 */
#include "game/cars/CarShaders.h"

#include "engine/render/ShaderLibrary.h"

namespace game {
namespace {

// Paint, glass and lamps shade in linear light like every lit program (see the common block): the
// reflection is the environment cube map (Reflected: the sky, or the garage's room), the sun's share
// comes from the shadow map (Sunlit), and
// the result goes through the filmic display mapping (ApplyFog), so a white car keeps its shape in
// full sun instead of clipping.
const char* kPaint = R"(
uniform vec4 uColorA;
uniform vec4 uColorB;
uniform vec4 uVinylColor;
uniform float uGlossiness;
uniform float uFlake;
uniform float uClearcoat;
uniform sampler2D uVinylTex;
uniform vec4 uVinylTexST;
uniform float uVinylTexSet;
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye - vWorld);
    float ndv = clamp(dot(n, v), 0.0, 1.0);
    // Facing the eye the paint shows _ColorA, towards the edges _ColorB (two-tone and pearl paints).
    vec3 base = mix(uColorB.rgb, uColorA.rgb, pow(ndv, 0.7));
    if (uVinylTexSet > 0.5) {
        vec4 decal = texture(uVinylTex, vUv * uVinylTexST.xy + uVinylTexST.zw);
        base = mix(base, uVinylColor.rgb * decal.rgb, decal.a * uVinylColor.a);
    }
    base = ToLinear(base * vColor.rgb);
    float sun = Sunlit();
    vec3 h = normalize(uLightDir + v);
    float ndh = max(dot(n, h), 0.0);
    float diff = max(dot(n, uLightDir), 0.0) * sun;
    // The base coat's broad sheen, then the clear coat's sharp highlight of the sun on top of it.
    float spec = pow(ndh, mix(12.0, 120.0, uGlossiness)) * (0.05 + 0.35 * uGlossiness);
    float coat = pow(ndh, 900.0) * 6.0 * uClearcoat;
    // Metallic flakes: tiny facets on a fixed grid that catch the light one by one.
    vec3 cell = floor(vWorld * 160.0);
    float r = fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
    float flake = uFlake * step(0.96, r) * pow(ndh, 12.0) * 0.6;
    vec3 c = base * (Ambient(n) + uLightColor * diff) + uLightColor * sun * (spec + coat + flake) +
             base * uFlake * 0.25 * pow(ndh, 3.0) * sun;
    // The clear coat mirrors its surroundings, weakly facing the eye and strongly at grazing angles.
    // The baked occlusion (vertex colour) hides them where the car itself is in the way: under the
    // sills and in the arches the map would show the floor as if the car were not standing on it.
    float fres = uClearcoat * (0.04 + 0.96 * pow(1.0 - ndv, 5.0));
    float occlusion = vColor.g * vColor.g;
    c = mix(c, Reflected(reflect(-v, n), 0.08 * (1.0 - uGlossiness)) * occlusion, clamp(fres, 0.0, 1.0) * 0.9);
    // A rim of sky light along the silhouette, so dark paint still shows its outline.
    c += ToLinear(uSkyHorizon) * pow(1.0 - ndv, 4.0) * 0.12;
    fragColor = vec4(ApplyFog(c), 1.0);
}
)";

// The absolute value gives both faces of a pane the same angle, so glass seen from behind shades
// like glass seen from the front. Facing the eye, ndv is 1 and fres 0.1, which gives an alpha of
// 0.45 + 0.05 = 0.5; edge on, fres reaches 1, the tint gives way entirely to the reflection and
// alpha is 0.95. The sun's highlight is added to alpha as well, so a glint stays visible on
// see-through glass, and the clamp holds the sum at 0.95.
const char* kGlass = R"(
uniform vec4 uColorA;
uniform vec4 uColorB;
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye - vWorld);
    float ndv = abs(dot(n, v));
    float fres = 0.1 + 0.9 * pow(1.0 - ndv, 4.0);
    vec3 tint = ToLinear(mix(uColorB.rgb, uColorA.rgb, ndv)) * 0.3;
    float spec = pow(max(dot(n, normalize(uLightDir + v)), 0.0), 400.0) * 4.0 * Sunlit();
    vec3 c = mix(tint, Reflected(reflect(-v, n), 0.0), fres) + uLightColor * spec;
    fragColor = vec4(ApplyFog(c), clamp(0.45 + 0.5 * fres + spec, 0.0, 0.95));
}
)";

// Lamps give light rather than take it: their colour is emitted, brighter than any lit surface, with a
// white-hot core where the lens faces the eye.
const char* kLamp = R"(
uniform vec4 uColor;
void main() {
    vec3 n = normalize(vNormal);
    float ndv = clamp(dot(n, normalize(uEye - vWorld)), 0.0, 1.0);
    vec3 c = ToLinear(uColor.rgb * vColor.rgb) * 2.2;
    c = mix(c, vec3(3.0), pow(ndv, 3.0) * 0.35);
    fragColor = vec4(ApplyFog(c), 1.0);
}
)";

using Kind = engine::ShaderProperty::Kind;

}  // namespace

bool CarShaders::Register() {
    // With this table's values the paint darkens towards the edges: at ndv 0.5 the weight is
    // 0.5^0.7, about 0.62, so the grey comes to roughly 0.85. Glossiness 0.8 gives the sheen an
    // exponent of 98.4 and a strength of 0.33. A flake of 0 removes both the glitter and the wider
    // metallic glow, since each is multiplied by it.
    bool ok = engine::ShaderLibrary::Register({"CarPaint",
                                               "",
                                               kPaint,
                                               {{"_ColorA", Kind::Color, glm::vec4(1.0f)},
                                                {"_ColorB", Kind::Color, glm::vec4(0.6f, 0.6f, 0.6f, 1.0f)},
                                                {"_VinylTex", Kind::Texture, glm::vec4(1.0f)},
                                                {"_VinylColor", Kind::Color, glm::vec4(1.0f)},
                                                {"_Glossiness", Kind::Float, glm::vec4(0.8f)},
                                                {"_Flake", Kind::Float, glm::vec4(0.0f)},
                                                {"_Clearcoat", Kind::Float, glm::vec4(0.8f)}},
                                               2000,
                                               true});
    // The call stands to the left of "&& ok", so it runs even when an earlier program was refused.
    // Written the other way round, one failure would skip the registrations after it.
    ok = engine::ShaderLibrary::Register({"CarGlass",
                                          "",
                                          kGlass,
                                          {{"_ColorA", Kind::Color, glm::vec4(0.1f, 0.12f, 0.14f, 1.0f)},
                                           {"_ColorB", Kind::Color, glm::vec4(0.1f, 0.12f, 0.14f, 1.0f)}},
                                          3000,
                                          true}) &&
         ok;
    ok = engine::ShaderLibrary::Register(
             {"CarLamp", "", kLamp, {{"_Color", Kind::Color, glm::vec4(1.0f)}}, 2000, true}) &&
         ok;
    return ok;
}

namespace {
// Runs during static initialisation, whose order across source files is not fixed. The source
// pointers above are constants and already set by then.
const bool registered = CarShaders::Register();
}

}  // namespace game
