/*
 * Builds the shader library's programs and turns each material into a flat list of values that can
 * be set without looking anything up by name. Sync has to run before the others, because even the
 * fallback to Standard reads the list it fills. Resolve caches its values on the material, in the
 * order of the program's slots, and Apply walks both lists side by side, so the values must come
 * from the same program they are applied to.
 */
#include "engine/render/GlPrograms.h"

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/GlResources.h"

namespace engine::gl {
namespace {

const PropertyId kBlendDest = PropertyToId("_BlendDest");

// Expects a linked program and leaves it in use. A uniform the linker dropped gets location -1,
// which glUniform calls ignore.
void Locate(Program& p, const ShaderSource& src) {
    auto U = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.viewProj = U("uViewProj");
    p.eye = U("uEye");
    p.lightDir = U("uLightDir");
    p.lightColor = U("uLightColor");
    p.ambient = U("uAmbient");
    p.pointPos = U("uPointPos");
    p.pointColor = U("uPointColor");
    p.pointCount = U("uPointCount");
    p.fogColor = U("uFogColor");
    p.fogDensity = U("uFogDensity");
    p.time = U("uTime");
    p.exposure = U("uExposure");
    p.skyZenith = U("uSkyZenith");
    p.skyHorizon = U("uSkyHorizon");
    p.skyGround = U("uSkyGround");
    p.shadowMatrix = U("uShadowMatrix");
    p.shadowTexel = U("uShadowTexel");
    p.envCapture = U("uEnvCapture");
    p.cullBack = src.cullBack;
    p.slots.clear();
    int unit = 0;
    // glUniform1i acts on the program in use, so this precedes the sampler setup. Sampler units
    // stay with the program and need setting only once.
    glUseProgram(p.id);
    if (const GLint shadowMap = U("uShadowMap"); shadowMap >= 0) glUniform1i(shadowMap, kShadowMapUnit);
    if (const GLint envMap = U("uEnvMap"); envMap >= 0) glUniform1i(envMap, kEnvMapUnit);
    for (const ShaderProperty& prop : src.properties) {
        PropertySlot s;
        s.kind = prop.kind;
        s.id = prop.id;
        s.fallback = prop.fallback;
        // The first character of the property name gives way to "u": "_Tint" becomes "uTint", with
        // "uTintST" and "uTintSet" beside it for a texture.
        const std::string u = "u" + prop.name.substr(1);
        s.location = glGetUniformLocation(p.id, u.c_str());
        if (prop.kind == ShaderProperty::Kind::Texture) {
            s.stLocation = glGetUniformLocation(p.id, (u + "ST").c_str());
            s.setLocation = glGetUniformLocation(p.id, (u + "Set").c_str());
            // Units count up from 0 for each texture property, even one the shader does not use.
            // Six textures take units 0 to 5, the most that fit below kEnvMapUnit.
            s.unit = unit++;
            if (s.location >= 0) glUniform1i(s.location, s.unit);
        }
        // Added even when nothing was located, so slots match the declared properties one for one.
        p.slots.push_back(s);
    }
}

}  // namespace

// The GL programs went with their context, so none is deleted here. Clearing the revisions makes
// the next Sync build everything again.
void Programs::Forget() {
    programs_.clear();
    builtRevision_.clear();
    revision_ = 0;
}

void Programs::Sync() {
    if (revision_ == ShaderLibrary::Revision()) return;
    revision_ = ShaderLibrary::Revision();
    const std::size_t n = ShaderLibrary::Count();
    programs_.resize(n);
    // 0 marks a program as not built yet.
    builtRevision_.resize(n, 0);
    standard_ = std::max(0, ShaderLibrary::Find("Standard"));
    for (std::size_t i = 0; i < n; ++i) {
        const ShaderSource& src = ShaderLibrary::Get(int(i));
        if (builtRevision_[i] == ShaderLibrary::ProgramRevision(int(i))) continue;
        const std::string vs = src.vertex.empty() ? ShaderLibrary::StandardVertexStage() : src.vertex;
        // The common block goes first so that the shader's own code can use what it declares.
        const std::string fs = std::string(ShaderLibrary::CommonFragmentBlock()) + src.fragment;
        const GLuint id = BuildProgram(src.name, vs.c_str(), fs.c_str());
        if (programs_[i].id) glDeleteProgram(programs_[i].id);
        programs_[i] = Program{};
        programs_[i].id = id;
        // A failed build leaves id 0 and no slots, and Get then hands out Standard instead.
        if (id) Locate(programs_[i], src);
        // Recorded after a failure too, so a broken shader is not compiled again until its
        // revision changes.
        builtRevision_[i] = ShaderLibrary::ProgramRevision(int(i));
    }
}

// The reference lasts only until Sync resizes or rebuilds the list.
const Program& Programs::Get(int shaderId) const {
    if (shaderId >= 0 && std::size_t(shaderId) < programs_.size() && programs_[std::size_t(shaderId)].id)
        return programs_[std::size_t(shaderId)];
    return programs_[std::size_t(standard_)];
}

const MaterialValues& Programs::Resolve(const Material& m, int shaderId) {
    auto* cached = static_cast<MaterialValues*>(m.gpu.get());
    // The revision compared is the whole library's, so a change to any shader makes each material
    // resolve once more, even if its own program stayed the same.
    if (cached && m.gpuVersion == m.Version() && cached->program == shaderId &&
        cached->programRevision == revision_)
        return *cached;
    if (!cached) {
        auto made = std::make_shared<MaterialValues>();
        cached = made.get();
        m.gpu = std::move(made);
    }
    // Reached only when the values are refreshed, so a steady scene does not log this on every
    // draw.
    if (shaderId < 0)
        Log::Error("[Render] [Shader] Material " + m.name + " names the unknown shader \"" + m.Shader() +
                   "\"; it is drawn with Standard");
    const Program& p = Get(shaderId);
    cached->program = shaderId;
    cached->programRevision = revision_;
    // Resets each value first, so a texture removed from the material does not linger as an old
    // pointer.
    cached->values.assign(p.slots.size(), {});
    for (std::size_t i = 0; i < p.slots.size(); ++i) {
        const PropertySlot& s = p.slots[i];
        auto& v = cached->values[i];
        switch (s.kind) {
            case ShaderProperty::Kind::Color:
                v.v = m.GetColor(s.id, s.fallback);
                break;
            case ShaderProperty::Kind::Float:
                v.v = glm::vec4(m.GetFloat(s.id, s.fallback.x));
                break;
            case ShaderProperty::Kind::Texture:
                if (const auto* t = m.FindTexture(s.id)) {
                    // A borrowed pointer: the material's entry keeps the texture, and a change to
                    // it has to raise the material's version to be noticed here.
                    v.texture = t->texture.get();
                    v.v = glm::vec4(t->scale, t->offset);
                } else {
                    // Scale 1 and offset 0 leave texture coordinates unchanged.
                    v.v = glm::vec4(1.0f, 1.0f, 0.0f, 0.0f);
                }
                break;
        }
    }
    // Read apart from the slots because it drives glBlendFunc in the transparent pass, whether or
    // not the shader declares it.
    cached->blendDest = m.GetFloat(kBlendDest, Material::kBlendOneMinusSrcAlpha);
    m.gpuVersion = m.Version();
    return *cached;
}

// Slots without a location are skipped.
void Programs::Apply(const Program& p, const MaterialValues& mv) {
    for (std::size_t i = 0; i < p.slots.size() && i < mv.values.size(); ++i) {
        const PropertySlot& s = p.slots[i];
        const auto& v = mv.values[i];
        switch (s.kind) {
            case ShaderProperty::Kind::Color:
                if (s.location >= 0) glUniform4f(s.location, v.v.x, v.v.y, v.v.z, v.v.w);
                break;
            case ShaderProperty::Kind::Float:
                if (s.location >= 0) glUniform1f(s.location, v.v.x);
                break;
            case ShaderProperty::Kind::Texture:
                if (s.location >= 0) BindTexture(v.texture, s.unit);
                if (s.stLocation >= 0) glUniform4f(s.stLocation, v.v.x, v.v.y, v.v.z, v.v.w);
                // Tells the shader whether a texture is set, so it can choose without sampling.
                if (s.setLocation >= 0) glUniform1f(s.setLocation, v.texture ? 1.0f : 0.0f);
                break;
        }
    }
}

}  // namespace engine::gl
