/*
 * Holds the GLSL text of the built-in programs and two static registries: programs by name and id,
 * and property names by integer id. The first call to Lib() builds the Library, whose constructor
 * adds the built-ins through the same Add that Register uses, so both pass the same checks. Each
 * accepted Add raises the revision and stamps it on the program, so a caller can compare Revision
 * first and then ProgramRevision to find what changed. Nothing is compiled here. The registries
 * have no lock, so registering and looking up must not overlap on different threads.
 */
#include "engine/render/ShaderLibrary.h"

#include <deque>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {
namespace {

// World position is kept apart from gl_Position because lighting and fog work in world space. The
// normal has its own matrix, since the model matrix would tilt it under uneven scaling.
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

// Declares the precision, the inputs and fragColor for every body that follows, so a body must not
// declare them again. Point lights fade with the square of 1 - dist / range: at distance 5 with
// range 10 the factor is 0.25, and beyond the range it is 0. A counted light therefore needs a
// range above zero. Gloss both sharpens the highlight, from exponent 8 to 96, and scales it, so
// gloss 0 shows none.
const char* kCommon = R"(
precision mediump float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform vec3 uEye;
uniform vec3 uLightDir;       // towards the light
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec4 uPointPos[4];    // xyz position, w range
uniform vec4 uPointColor[4];
uniform int uPointCount;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uTime;
vec3 ApplyLight(vec3 albedo, vec3 n, float gloss) {
    vec3 v = normalize(uEye - vWorld);
    float diff = max(dot(n, uLightDir), 0.0);
    vec3 h = normalize(uLightDir + v);
    float spec = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, gloss)) * gloss;
    vec3 light = uAmbient + uLightColor * diff;
    for (int i = 0; i < 4; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPos[i].xyz - vWorld;
        float dist = length(d);
        float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
        light += uPointColor[i].rgb * max(dot(n, d / max(dist, 0.001)), 0.0) * att * att;
    }
    return albedo * light + uLightColor * spec;
}
vec3 ApplyFog(vec3 c) {
    if (uFogDensity <= 0.0) return c;
    float f = exp(-uFogDensity * length(uEye - vWorld));
    return mix(uFogColor, c, clamp(f, 0.0, 1.0));
}
)";

// The texture is sampled without a check, so one must be bound even for a material that sets none.
// Alpha bypasses light and fog.
const char* kStandardFs = R"(
uniform vec4 uColor;
uniform float uGlossiness;
uniform sampler2D uMainTex;
uniform vec4 uMainTexST;
void main() {
    vec4 base = texture(uMainTex, vUv * uMainTexST.xy + uMainTexST.zw) * uColor * vColor;
    vec3 c = ApplyLight(base.rgb, normalize(vNormal), uGlossiness);
    fragColor = vec4(ApplyFog(c), base.a);
}
)";

// Shared by Unlit, Transparent and Particle, which differ in queue and culling. Neither light nor
// fog is applied.
const char* kUnlitFs = R"(
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform vec4 uMainTexST;
void main() {
    fragColor = texture(uMainTex, vUv * uMainTexST.xy + uMainTexST.zw) * uColor * vColor;
}
)";

// Two-tone body: _ColorB underneath shading into _ColorA on top, a vinyl over it and a rim sheen.
const char* kCarPaintFs = R"(
uniform vec4 uColorA;
uniform vec4 uColorB;
uniform vec4 uVinylColor;
uniform float uGlossiness;
uniform sampler2D uVinylTex;
uniform vec4 uVinylTexST;
uniform float uVinylTexSet;
void main() {
    vec3 n = normalize(vNormal);
    float h = clamp(n.y * 0.5 + 0.5, 0.0, 1.0);
    vec3 base = mix(uColorB.rgb, uColorA.rgb, h) * vColor.rgb;
    if (uVinylTexSet > 0.5) {
        vec4 v = texture(uVinylTex, vUv * uVinylTexST.xy + uVinylTexST.zw);
        base = mix(base, uVinylColor.rgb * v.rgb, v.a * uVinylColor.a);
    }
    vec3 c = ApplyLight(base, n, uGlossiness);
    float fres = pow(1.0 - max(dot(n, normalize(uEye - vWorld)), 0.0), 4.0);
    c += vec3(0.35) * fres;
    fragColor = vec4(ApplyFog(c), uColorA.a);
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

// These names must match the uniforms in the bodies: "_MainTex" feeds uMainTex and uMainTexST.
// Pass gloss only for a body that reads uGlossiness.
std::vector<ShaderProperty> MainTexProps(bool gloss) {
    std::vector<ShaderProperty> p{{"_Color", Kind::Color, glm::vec4(1.0f)},
                                  {"_MainTex", Kind::Texture, glm::vec4(1.0f)}};
    if (gloss) p.push_back({"_Glossiness", Kind::Float, glm::vec4(0.2f)});
    return p;
}

struct Library {
    // A deque keeps references from Get valid while modules add programs.
    std::deque<ShaderSource> programs;
    // The value indexes both programs and programRevisions, which must grow together. Programs are
    // never removed, so an id keeps its meaning.
    std::unordered_map<std::string, int> byName;
    std::vector<std::uint64_t> programRevisions;
    // Starts above 0 and stands at 7 once the six built-ins are in, so a caller that begins with 0
    // sees a change.
    std::uint64_t revision = 1;

    // The order fixes the ids, from 0 for Standard to 5 for CarPaint.
    Library() {
        Add({"Standard", "", kStandardFs, MainTexProps(true), 2000, true});
        Add({"Unlit", "", kUnlitFs, MainTexProps(false), 2000, true});
        Add({"Transparent", "", kUnlitFs, MainTexProps(false), 3000, true});
        Add({"Particle", "", kUnlitFs, MainTexProps(false), 3000, false});
        Add({"Shadow", "", kShadowFs, {{"_Color", Kind::Color, glm::vec4(0, 0, 0, 0.5f)}}, 3000, true});
        Add({"CarPaint",
             "",
             kCarPaintFs,
             {{"_ColorA", Kind::Color, glm::vec4(1.0f)},
              {"_ColorB", Kind::Color, glm::vec4(0.6f, 0.6f, 0.6f, 1.0f)},
              {"_VinylTex", Kind::Texture, glm::vec4(1.0f)},
              {"_VinylColor", Kind::Color, glm::vec4(1.0f)},
              {"_Glossiness", Kind::Float, glm::vec4(0.8f)}},
             2000,
             true});
    }

    // Every check comes before the first change to the library, so a rejected source leaves
    // programs and revisions as they were. Property names that passed before the failure do keep
    // their ids.
    bool Add(ShaderSource s) {
        if (s.name.empty() || s.fragment.empty()) {
            Log::Error("[Render] [Shader] A shader program needs a name and a fragment stage");
            return false;
        }
        for (std::size_t i = 0; i < s.properties.size(); ++i) {
            auto& p = s.properties[i];
            // A lone "_" fails too, as nothing would remain to name the uniform.
            if (p.name.size() < 2 || p.name[0] != '_') {
                Log::Error("[Render] [Shader] " + s.name + ": property \"" + p.name +
                           "\" must be named like \"_Color\"");
                return false;
            }
            for (std::size_t j = 0; j < i; ++j)
                if (s.properties[j].name == p.name) {
                    Log::Error("[Render] [Shader] " + s.name + ": property " + p.name + " is listed twice");
                    return false;
                }
            // Overwrites whatever id the caller filled in.
            p.id = PropertyToId(p.name);
        }
        ++revision;
        // Replacing reuses the slot, so ids and references already handed out now show the new
        // source. Registering "Unlit" again right after start keeps id 1 and moves its revision
        // from 3 to 8.
        if (auto it = byName.find(s.name); it != byName.end()) {
            programs[std::size_t(it->second)] = std::move(s);
            programRevisions[std::size_t(it->second)] = revision;
            return true;
        }
        // Must run before the push: the size is the new index only until then, and the move
        // empties s.name.
        byName.emplace(s.name, int(programs.size()));
        programs.push_back(std::move(s));
        programRevisions.push_back(revision);
        return true;
    }
};

Library& Lib() {
    static Library lib;
    return lib;
}

struct PropertyNames {
    std::unordered_map<std::string, PropertyId> ids;
    // A deque, so references from PropertyName survive later additions; the position is the id.
    std::deque<std::string> names;
};

PropertyNames& Names() {
    static PropertyNames n;
    return n;
}

}  // namespace

// Hands out ids from 0 in order of first use. An unknown name is added rather than refused, so a
// misspelt one gets an id of its own.
PropertyId PropertyToId(std::string_view name) {
    auto& n = Names();
    const std::string key(name);
    if (auto it = n.ids.find(key); it != n.ids.end()) return it->second;
    const auto id = PropertyId(n.names.size());
    n.names.push_back(key);
    n.ids.emplace(key, id);
    return id;
}

const std::string& PropertyName(PropertyId id) {
    static const std::string none;
    auto& n = Names();
    // Negative and unused ids give the empty string instead of failing.
    return id >= 0 && std::size_t(id) < n.names.size() ? n.names[std::size_t(id)] : none;
}

bool ShaderLibrary::Register(ShaderSource source) {
    return Lib().Add(std::move(source));
}

int ShaderLibrary::Find(std::string_view name) {
    auto& lib = Lib();
    // The map needs a std::string key, so each lookup builds one; keep the id rather than calling
    // this per draw.
    auto it = lib.byName.find(std::string(name));
    return it == lib.byName.end() ? -1 : it->second;
}

const ShaderSource& ShaderLibrary::Get(int id) {
    // The cast turns -1 into a huge index and at() throws, so test the result of Find first.
    return Lib().programs.at(std::size_t(id));
}

std::size_t ShaderLibrary::Count() {
    return Lib().programs.size();
}

std::uint64_t ShaderLibrary::Revision() {
    return Lib().revision;
}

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
