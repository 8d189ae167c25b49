/*
 * Holds the GLSL text of the built-in shader programs and two tables: programs by id and property
 * names by id. The first call that needs the library builds it, passing the built-ins through the
 * same Add that serves Register. Add checks a source, interns its property names, then appends it
 * under a new id or replaces the program of that name in place. Ids are indices that stay put, and
 * revision numbers tell callers when something derived from a program is out of date. Nothing is
 * compiled here.
 */
#include "engine/render/ShaderLibrary.h"

#include <deque>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Matrix attributes take one location per column, so aModel fills 4 to 7 and aNormalMat starts at
// 8; the vertex setup must use the same numbers. Normals have their own matrix because an unevenly
// scaled model matrix would tilt them off the surface. The outputs must match the inputs kCommon
// declares, or the program will not link. The text has no #version line, so one has to be put in
// front before compiling.
const char* kStandardVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;
layout(location = 8) in mat3 aNormalMat;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec4 w = aModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = normalize(aNormalMat * aNormal);
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * w;
}
)";

// Shading happens in linear light: colours are authored as seen (sRGB) and made linear where they are
// read, and Finish maps the lit result through the exposure and a filmic curve back to display values,
// so bright paint rolls off towards white instead of clipping. Glossy surfaces reflect the environment
// cube map (Reflected), which is made from the sky program's own function or from the room around a
// reflection probe, so what a car mirrors always matches what is around it.
const char* kCommon = R"(
precision mediump float;
precision highp sampler2DShadow;
in highp vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform highp vec3 uEye;
uniform vec3 uLightDir;       // towards the light
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform highp vec4 uPointPos[4];    // xyz position, w range
uniform vec4 uPointColor[4];
uniform int uPointCount;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uTime;
uniform float uExposure;
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform highp mat4 uShadowMatrix;
uniform highp float uShadowTexel;   // 0: no shadow map this frame
uniform sampler2DShadow uShadowMap;
uniform mediump samplerCube uEnvMap;
uniform float uEnvCapture;
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
// While an environment cube map is drawn (uEnvCapture 1) programs store linear light the way
// Reflected reads it back: up to 4, under a fourth root.
vec3 EnvEncode(vec3 c) { return sqrt(sqrt(clamp(c * 0.25, 0.0, 1.0))); }
// Filmic curve (a fit of the usual film response) after the exposure, then the display's gamma.
vec3 Finish(vec3 c) {
    if (uEnvCapture > 0.5) return EnvEncode(c);
    c *= uExposure;
    c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    return pow(c, vec3(1.0 / 2.2));
}
// A colour already in display values (the unlit programs) as the target being drawn wants it.
vec3 Shown(vec3 c) { return uEnvCapture > 0.5 ? EnvEncode(ToLinear(c)) : c; }
// What the surroundings send along direction d (towards the eye), linear light: the environment cube
// map of the sky or of the room (see GlEnvironment), blurrier for a rougher surface. The map stores
// values up to 4 under a fourth root, so dark rooms keep their gradations in eight bits.
vec3 Reflected(vec3 d, float rough) {
    vec3 e = textureLod(uEnvMap, d, clamp(rough, 0.0, 1.0) * 6.0).rgb;
    e *= e;
    return e * e * 4.0;
}
// The share of sunlight that reaches this point: 1 outside the shadow map, softened over 4 taps.
float Sunlit() {
    if (uShadowTexel <= 0.0) return 1.0;
    highp vec4 p = uShadowMatrix * vec4(vWorld, 1.0);
    highp vec3 s = p.xyz / p.w;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    highp float t = uShadowTexel * 0.75;
    s.z -= 0.0008;
    float lit = texture(uShadowMap, vec3(s.xy + vec2(-t, -t), s.z)) + texture(uShadowMap, vec3(s.xy + vec2(t, -t), s.z)) +
                texture(uShadowMap, vec3(s.xy + vec2(-t, t), s.z)) + texture(uShadowMap, vec3(s.xy + vec2(t, t), s.z));
    // Fades out towards the map's border, so its end is never a line on the ground.
    vec2 edge = min(s.xy, 1.0 - s.xy);
    float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
    return mix(1.0, lit * 0.25, fade);
}
// Sky light from above, light bounced off the ground from below.
vec3 Ambient(vec3 n) {
    vec3 a = ToLinear(uAmbient);
    return mix(a * vec3(0.5, 0.47, 0.42), a * vec3(1.05, 1.12, 1.3), n.y * 0.5 + 0.5);
}
// Lit colour of `albedo` (as authored) in linear light.
vec3 ApplyLight(vec3 albedo, vec3 n, float gloss) {
    vec3 a = ToLinear(albedo);
    vec3 v = normalize(uEye - vWorld);
    float sun = Sunlit();
    float diff = max(dot(n, uLightDir), 0.0) * sun;
    vec3 h = normalize(uLightDir + v);
    float spec = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, gloss)) * gloss * sun;
    vec3 light = Ambient(n) + uLightColor * diff;
    for (int i = 0; i < 4; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPos[i].xyz - vWorld;
        float dist = length(d);
        float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
        light += ToLinear(uPointColor[i].rgb) * max(dot(n, d / max(dist, 0.001)), 0.0) * att * att;
    }
    return a * light + uLightColor * spec;
}
// Fog towards the horizon's haze, then the display mapping: the last step of every lit program.
vec3 ApplyFog(vec3 c) {
    if (uFogDensity > 0.0) {
        float f = exp(-uFogDensity * length(uEye - vWorld));
        c = mix(ToLinear(uFogColor), c, clamp(f, 0.0, 1.0));
    }
    return Finish(c);
}
)";

// Needs kCommon in front of it for the inputs, ApplyLight, Reflected and ApplyFog. The normal is
// normalized again because interpolation across a triangle shortens it. uMainTexST holds scale in
// xy and offset in zw: scale 2 and offset 0.5 take a uv of 0.25 to 1.0. At uMetallic 1 the
// reflection's weight runs from 0.4 seen head-on to 0.8 at grazing angles, so some lit colour
// remains. Reflection is mixed in before ApplyFog, so fog covers it and the display mapping
// happens once.
const char* kStandardFs = R"(
uniform vec4 uColor;
uniform float uGlossiness;
uniform float uMetallic;
uniform sampler2D uMainTex;
uniform vec4 uMainTexST;
void main() {
    vec4 base = texture(uMainTex, vUv * uMainTexST.xy + uMainTexST.zw) * uColor * vColor;
    vec3 n = normalize(vNormal);
    vec3 c = ApplyLight(base.rgb, n, uGlossiness);
    if (uMetallic > 0.0) {
        // Metal shows the sky tinted by itself, brighter at grazing angles.
        vec3 v = normalize(uEye - vWorld);
        float fres = 0.5 + 0.5 * pow(1.0 - max(dot(n, v), 0.0), 3.0);
        c = mix(c, Reflected(reflect(-v, n), 1.0 - uGlossiness) * ToLinear(base.rgb) * 1.4, uMetallic * fres * 0.8);
    }
    fragColor = vec4(ApplyFog(c), base.a);
}
)";

// The sky, as seen from the eye along d: a gradient from the ground below a soft horizon through haze
// to deep blue overhead, two layers of drifting cloud, the sun's disc and glow, and fog swallowing the
// horizon. Everything is a function of the direction (and the eye, for the clouds' parallax), so the
// dome it is drawn on never shows its facets. Noise runs in highp: its hash needs the digits.
const char* kSkyFunctions = R"(
highp float Hash(highp vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
highp float Noise(highp vec2 p) {
    highp vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
vec3 SkyColor(vec3 d) {
    float up = d.y;
    vec3 zenith = ToLinear(uSkyZenith), horizon = ToLinear(uSkyHorizon);
    vec3 sky = mix(horizon, zenith, pow(clamp(up, 0.0, 1.0), 0.55));
    vec3 ground = ToLinear(uSkyGround) * (0.6 + 0.4 * clamp(uLightDir.y, 0.0, 1.0));
    return mix(ground, sky, smoothstep(-0.05, 0.05, up));
}
// Cover (0-1) of a flat sheet of cloud `height` metres up, with puffs about `size` metres across, where
// the view ray from the eye meets it. A lower sheet slides past faster as the eye moves: parallax.
float CloudSheet(vec3 d, float height, float size, vec2 drift, float threshold) {
    float up = max(d.y, 0.0);
    highp vec2 q = (uEye.xz + d.xz * (height / (up + 0.1))) / size + drift * uTime;
    float n = Noise(q) * 0.6 + Noise(q * 2.3) * 0.3 + Noise(q * 5.1) * 0.1;
    // Far away (near the horizon) a sheet thins out, so it never ends in a line.
    return smoothstep(threshold, threshold + 0.32, n) * smoothstep(0.02, 0.22, up);
}
vec3 SkyRadiance(vec3 d) {
    vec3 c = SkyColor(d);
    float toSun = max(dot(d, uLightDir), 0.0);
    // High thin veils, then low fair-weather puffs in front of them, shaded darker underneath.
    float high = CloudSheet(d, 2400.0, 900.0, vec2(0.004, 0.001), 0.55);
    float low = CloudSheet(d, 700.0, 480.0, vec2(0.012, 0.003), 0.5);
    vec3 lit = mix(vec3(0.9, 0.92, 0.96), vec3(1.2), 0.5 + 0.5 * toSun);
    c = mix(c, lit, high * 0.45);
    c = mix(c, mix(vec3(0.62, 0.66, 0.74), lit, 0.4 + 0.6 * (1.0 - low)), low * 0.85);
    float cover = max(low, high * 0.5);
    c += uLightColor * (pow(toSun, 600.0) * 12.0 + pow(toSun, 24.0) * 0.25) * (1.0 - cover * 0.8);
    if (uFogDensity > 0.0) c = mix(ToLinear(uFogColor), c, smoothstep(0.0, 0.18, d.y));
    return c;
}
)";

// Calls Finish directly rather than ApplyFog, because SkyRadiance has already blended the fog in
// near the horizon; fogging by distance as well would depend on the size of the dome. Only the
// direction from the eye to the fragment matters, so the eye must not lie on the dome's surface. A
// white uColor leaves the sky unchanged.
const char* kSkyMain = R"(
uniform vec4 uColor;
void main() {
    vec3 d = normalize(vWorld - uEye);
    fragColor = vec4(Finish(SkyRadiance(d) * ToLinear(uColor.rgb)), 1.0);
}
)";

// The sky into one face of the environment cube map: a triangle over the whole face, whose corners
// carry the directions the face covers (uViewProj holds the face's axes; the eye is the origin).
const char* kSkyCaptureVertex = R"(
precision highp float;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vWorld = (uViewProj * vec4(p, 1.0, 0.0)).xyz;
    vNormal = vec3(0.0, 1.0, 0.0);
    vUv = p * 0.5 + 0.5;
    vColor = vec4(1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Drawn with uEnvCapture set, so Finish stores what Reflected reads back.
const char* kSkyCaptureMain = R"(
void main() {
    fragColor = vec4(Finish(SkyRadiance(normalize(vWorld - uEye))), 1.0);
}
)";

// Shared by "Unlit", "Transparent" and "Particle", which differ only in what they are registered
// with. Lighting, fog and exposure are left out: the product of texture, tint and vertex colour is
// taken as display values, and Shown converts it only during an environment capture. Alpha passes
// through unchanged.
const char* kUnlitFs = R"(
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform vec4 uMainTexST;
void main() {
    fragColor = texture(uMainTex, vUv * uMainTexST.xy + uMainTexST.zw) * uColor * vColor;
    fragColor.rgb = Shown(fragColor.rgb);
}
)";

// Blob shadow: a round soft spot that darkens what is under it.
const char* kShadowFs = R"(
uniform vec4 uColor;
void main() {
    float d = length(vUv - vec2(0.5)) * 2.0;
    float a = clamp(1.0 - d, 0.0, 1.0);
    fragColor = vec4(uColor.rgb, uColor.a * a * a);
}
)";

using Kind = ShaderProperty::Kind;

// `gloss` belongs only to programs whose fragment stage reads uGlossiness and uMetallic, as
// kStandardFs does; kUnlitFs has neither uniform.
std::vector<ShaderProperty> MainTexProps(bool gloss) {
    std::vector<ShaderProperty> p{{"_Color", Kind::Color, glm::vec4(1.0f)},
                                  {"_MainTex", Kind::Texture, glm::vec4(1.0f)}};
    if (gloss) {
        p.push_back({"_Glossiness", Kind::Float, glm::vec4(0.2f)});
        p.push_back({"_Metallic", Kind::Float, glm::vec4(0.0f)});
    }
    return p;
}

// A program's id is its index in both `programs` and `programRevisions`, so the two must grow
// together. Entries are replaced but never removed, which keeps an id valid once it is handed out.
struct Library {
    // A deque keeps references from Get valid while modules add programs.
    std::deque<ShaderSource> programs;
    std::unordered_map<std::string, int> byName;
    std::vector<std::uint64_t> programRevisions;
    std::uint64_t revision = 1;

    // Registration order fixes the ids: "Standard" is 0 and "Shadow" is 6. Each Add raises the
    // revision, which therefore goes from 1 to 8 here.
    Library() {
        Add({"Standard", "", kStandardFs, MainTexProps(true), 2000, true});
        Add({"Unlit", "", kUnlitFs, MainTexProps(false), 2000, true});
        Add({"Transparent", "", kUnlitFs, MainTexProps(false), 3000, true});
        Add({"Particle", "", kUnlitFs, MainTexProps(false), 3000, false});
        // GLSL needs functions declared before use, so the sky functions precede each main. Both
        // sky programs share this text, which keeps the reflected sky the same as the visible one.
        const std::string sky = kSkyFunctions;
        // Queue 2500 lies above the geometry queue but below Material::kQueueTransparent, so a
        // material with it does not count as transparent.
        Add({"Sky", "", sky + kSkyMain, {{"_Color", Kind::Color, glm::vec4(1.0f)}}, 2500, true});
        // Not for materials: GlEnvironment draws the sky's cube map with it.
        Add({"SkyCapture", kSkyCaptureVertex, sky + kSkyCaptureMain, {}, 2500, false});
        // With this half-opaque black, kShadowFs gives alpha 0.5 at the centre, 0.125 halfway to
        // the edge (0.5 * 0.5 * 0.5) and 0 at the rim.
        Add({"Shadow", "", kShadowFs, {{"_Color", Kind::Color, glm::vec4(0, 0, 0, 0.5f)}}, 3000, true});
    }

    // Works on the members and never through Lib(), because the constructor calls it while Lib()'s
    // static is still being built. All checks come before the first change to the tables, so a
    // rejected source leaves the programs and revisions as they were.
    bool Add(ShaderSource s) {
        if (s.name.empty() || s.fragment.empty()) {
            Log::Error("[Render] [Shader] A shader program needs a name and a fragment stage");
            return false;
        }
        for (std::size_t i = 0; i < s.properties.size(); ++i) {
            auto& p = s.properties[i];
            // The length test comes first, so an empty name never reaches name[0]. A lone "_"
            // fails too.
            if (p.name.size() < 2 || p.name[0] != '_') {
                Log::Error("[Render] [Shader] " + s.name + ": property \"" + p.name +
                           "\" must be named like \"_Color\"");
                return false;
            }
            // Looking only at earlier entries compares each pair once.
            for (std::size_t j = 0; j < i; ++j)
                if (s.properties[j].name == p.name) {
                    Log::Error("[Render] [Shader] " + s.name + ": property " + p.name + " is listed twice");
                    return false;
                }
            p.id = PropertyToId(p.name);
        }
        // Raised for replacements as well as additions, so cached lookups notice both.
        ++revision;
        if (auto it = byName.find(s.name); it != byName.end()) {
            // The program keeps its id, and references from Get now show the new source. Replacing
            // "Standard" right after start-up leaves it at id 0 with revision 9.
            programs[std::size_t(it->second)] = std::move(s);
            programRevisions[std::size_t(it->second)] = revision;
            return true;
        }
        // The id is the size before the push, and the name is copied into the map before `s` is
        // moved from; swapping these two lines would break both.
        byName.emplace(s.name, int(programs.size()));
        programs.push_back(std::move(s));
        programRevisions.push_back(revision);
        return true;
    }
};

// Built on first use, so a Register call made during another file's static initialization still
// finds the built-ins in place.
Library& Lib() {
    static Library lib;
    return lib;
}

// Kept apart from Library because Library's constructor already interns names; reaching them
// through Lib() would re-enter its unfinished initialization.
struct PropertyNames {
    std::unordered_map<std::string, PropertyId> ids;
    // Indexed by id. A deque, so the references PropertyName returns survive later interning.
    std::deque<std::string> names;
};

PropertyNames& Names() {
    static PropertyNames n;
    return n;
}

}  // namespace

// Returns the same id for the same spelling for the whole run. An unknown name is added, so even a
// lookup of a misspelt property takes up an entry.
PropertyId PropertyToId(std::string_view name) {
    auto& n = Names();
    const std::string key(name);
    if (auto it = n.ids.find(key); it != n.ids.end()) return it->second;
    // Ids count up from 0 without gaps: with two names stored, the next new one gets 2. It must be
    // read before the push.
    const auto id = PropertyId(n.names.size());
    n.names.push_back(key);
    n.ids.emplace(key, id);
    return id;
}

const std::string& PropertyName(PropertyId id) {
    // Static because a reference is returned; an id out of range, negative ones included, gets
    // this empty string.
    static const std::string none;
    auto& n = Names();
    return id >= 0 && std::size_t(id) < n.names.size() ? n.names[std::size_t(id)] : none;
}

bool ShaderLibrary::Register(ShaderSource source) {
    return Lib().Add(std::move(source));
}

// Gives -1 for an unknown name; check for it before passing the result to Get or ProgramRevision.
int ShaderLibrary::Find(std::string_view name) {
    auto& lib = Lib();
    auto it = lib.byName.find(std::string(name));
    return it == lib.byName.end() ? -1 : it->second;
}

const ShaderSource& ShaderLibrary::Get(int id) {
    // An id out of range throws std::out_of_range; -1 becomes a huge index and throws as well.
    return Lib().programs.at(std::size_t(id));
}

std::size_t ShaderLibrary::Count() {
    return Lib().programs.size();
}

// Changes when any program is added or replaced, so compare it to decide whether to look names up
// again.
std::uint64_t ShaderLibrary::Revision() {
    return Lib().revision;
}

// Changes only when this one program is replaced, so adding others does not make its compiled form
// look stale.
std::uint64_t ShaderLibrary::ProgramRevision(int id) {
    return Lib().programRevisions.at(std::size_t(id));
}

const char* ShaderLibrary::CommonFragmentBlock() {
    return kCommon;
}

const char* ShaderLibrary::StandardVertexStage() {
    return kStandardVertex;
}

}  // namespace engine
