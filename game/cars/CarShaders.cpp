/*
 * Holds the fragment code for paint, glass and lamps as strings and hands it to the engine's
 * shader library under three names, each with its material properties and their defaults. Paint
 * and glass share one reflection function, pasted in front of their own text by the macro; lamps
 * use neither reflection nor scene light. Register runs once during static initialization and can
 * be called again later.
 */
#include "game/cars/CarShaders.h"

#include "engine/render/ShaderLibrary.h"

namespace game {
namespace {

// Shared by paint and glass: what a glossy surface reflects, a bright sky over a darker ground with a
// soft horizon between them, which is what makes a car body read as curved and lacquered.
#define DORVEK_CAR_ENV                                                                          \
    "vec3 Environment(vec3 r) {\n"                                                              \
    "    float up = r.y;\n"                                                                     \
    "    vec3 sky = mix(vec3(0.78, 0.86, 0.98), vec3(0.45, 0.62, 0.9), clamp(up, 0.0, 1.0));\n" \
    "    vec3 ground = vec3(0.2, 0.19, 0.18);\n"                                                \
    "    return mix(ground, sky, smoothstep(-0.06, 0.06, up));\n"                               \
    "}\n"

// The macro's literals join this one at compile time, which puts Environment before main, as GLSL
// requires. Gloss drives both the width and strength of the highlight: at 0.8 the exponent is 12 +
// 208 * 0.8 = 178.4 and the strength 0.95. About 4% of the grid cells pass the 0.96 step and can
// sparkle; the cells are 1/160 of a world unit and fixed in world space, not to the car. With a
// clear coat of 0.8 the reflection share is about 0.04 face-on and 0.68 at the edge. The decal is
// skipped unless uVinylTexSet is above 0.5.
const char* kPaint = DORVEK_CAR_ENV R"(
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
    base *= vColor.rgb;
    vec3 h = normalize(uLightDir + v);
    float ndh = max(dot(n, h), 0.0);
    float diff = max(dot(n, uLightDir), 0.0);
    float spec = pow(ndh, mix(12.0, 220.0, uGlossiness)) * (0.15 + uGlossiness);
    // Metallic flakes: tiny facets on a fixed grid that catch the light one by one.
    vec3 cell = floor(vWorld * 160.0);
    float r = fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
    float flake = uFlake * step(0.96, r) * pow(ndh, 12.0) * 0.6;
    vec3 c = base * (uAmbient + uLightColor * diff) + uLightColor * (spec + flake) + base * uFlake * 0.25 * pow(ndh, 3.0);
    float fres = uClearcoat * (0.06 + 0.94 * pow(1.0 - ndv, 4.0));
    c = mix(c, Environment(reflect(-v, n)), clamp(fres, 0.0, 1.0) * 0.85);
    fragColor = vec4(ApplyFog(c), 1.0);
}
)";

// The absolute value of the facing term shades both sides of a pane alike. Reflection also drives
// opacity: face-on the Fresnel term is 0.12 and alpha is 0.42 + 0.06 = 0.48, at a grazing angle
// they are 1 and 0.92. The highlight adds to alpha, so glints show on clear glass, and the cap of
// 0.95 keeps some of the background visible.
const char* kGlass = DORVEK_CAR_ENV R"(
uniform vec4 uColorA;
uniform vec4 uColorB;
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye - vWorld);
    float ndv = abs(dot(n, v));
    float fres = 0.12 + 0.88 * pow(1.0 - ndv, 3.0);
    vec3 tint = mix(uColorB.rgb, uColorA.rgb, ndv) * 0.45;
    float spec = pow(max(dot(n, normalize(uLightDir + v)), 0.0), 160.0);
    vec3 c = mix(tint, Environment(reflect(-v, n)), fres) + uLightColor * spec;
    fragColor = vec4(ApplyFog(c), clamp(0.42 + 0.5 * fres + spec, 0.0, 0.95));
}
)";

// Neither the sun, the ambient colour nor fog enters here, so a lamp looks the same by day and
// night. Whitening follows the cube of the facing term: pure red seen face-on becomes about (1.07,
// 0.63, 0.63) after the final 1.15 gain, while at the edge it stays red at about 0.98.
const char* kLamp = R"(
uniform vec4 uColor;
void main() {
    vec3 n = normalize(vNormal);
    float ndv = clamp(dot(n, normalize(uEye - vWorld)), 0.0, 1.0);
    vec3 c = uColor.rgb * vColor.rgb;
    // A white-hot core where the lens faces the eye.
    c = mix(c * 0.85, vec3(1.0), pow(ndv, 3.0) * 0.55);
    fragColor = vec4(c * 1.15, 1.0);
}
)";

using Kind = engine::ShaderProperty::Kind;

}  // namespace

bool CarShaders::Register() {
    // The property names mirror the uniforms in the shader text, _ColorA for uColorA, so a rename
    // has to touch both. The _Flake default of 0 removes both the sparkle and the metallic sheen,
    // since both terms are multiplied by it.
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
    // The call stands to the left of && so that it still runs when an earlier registration failed;
    // with ok first, short-circuiting would skip it.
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
// Runs before main as a side effect of initializing this constant. The order between source files
// is not fixed, so nothing here may rely on another file's globals being ready.
const bool registered = CarShaders::Register();
}

}  // namespace game
