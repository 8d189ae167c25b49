/*
 * Holds a material's shader, render queue and property values, the latter in lists searched by id.
 * The setters raise version_, which tells users of the material that resolved values are out of
 * date; a texture's own changes are counted apart, through TextureVersions. Load shares one
 * instance per asset path, so a change to it shows wherever that path is used, and Clone is the
 * way to get a copy that can be changed alone.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <map>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
const PropertyId kColor = PropertyToId("_Color");
}

Material::Material(std::string shader) {
    SetShader(shader);
}

std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(*this);
    // The copy starts without the source's GPU state, so the two never share resolved values.
    // Textures are still shared, since only their pointers were copied.
    m->gpu.reset();
    m->gpuVersion = 0;
    return m;
}

void Material::SetShader(const std::string& shader) {
    shader_ = shader;
    shaderId_ = ShaderLibrary::Find(shader);
    shaderRevision_ = ShaderLibrary::Revision();
    if (shaderId_ >= 0) {
        const int queue = ShaderLibrary::Get(shaderId_).renderQueue;
        // The queue is only ever raised here, and only by a shader whose own queue is in the
        // transparent range. A higher queue already set is kept.
        if (queue >= kQueueTransparent) renderQueue_ = std::max(renderQueue_, queue);
    }
    ++version_;
}

int Material::ShaderId() const {
    // A program registered after this material was made (a module loading late) is picked up here.
    if (shaderId_ < 0 && shaderRevision_ != ShaderLibrary::Revision()) {
        shaderId_ = ShaderLibrary::Find(shader_);
        // The revision is stored even when the search fails, so an unknown name costs one search
        // per registry change and not one per call.
        shaderRevision_ = ShaderLibrary::Revision();
    }
    return shaderId_;
}

// A value written again unchanged leaves the version alone: what is drawn did not change, so a still
// frame stays still and the renderer keeps its resolved values.
void Material::SetColor(PropertyId id, const glm::vec4& color) {
    for (auto& e : colors_)
        if (e.id == id) {
            if (e.value == color) return;
            ++version_;
            e.value = color;
            return;
        }
    // The first write of a property counts as a change whatever its value, because HasColor now
    // answers differently.
    ++version_;
    colors_.push_back({id, color});
}
glm::vec4 Material::GetColor(PropertyId id, glm::vec4 fallback) const {
    const auto* v = Find(colors_, id);
    return v ? *v : fallback;
}
void Material::SetFloat(PropertyId id, float value) {
    for (auto& e : floats_)
        if (e.id == id) {
            if (e.value == value) return;
            ++version_;
            e.value = value;
            return;
        }
    ++version_;
    floats_.push_back({id, value});
}
float Material::GetFloat(PropertyId id, float fallback) const {
    const auto* v = Find(floats_, id);
    return v ? *v : fallback;
}
Material::TextureSlot& Material::TextureEntry(PropertyId id) {
    // The version goes up before the caller writes through the reference, without comparing
    // values, so setting the same texture again still counts as a change. Use the reference at
    // once: adding another entry may move the slots.
    ++version_;
    for (auto& e : textures_)
        if (e.id == id) return e.value;
    textures_.push_back({id, TextureSlot{}});
    return textures_.back().value;
}
void Material::SetTexture(PropertyId id, std::shared_ptr<Texture> texture) {
    TextureEntry(id).texture = std::move(texture);
}
const std::shared_ptr<Texture>& Material::GetTexture(PropertyId id) const {
    // A lasting empty pointer, needed because the function returns a reference and a missing slot
    // has nothing to refer to.
    static const std::shared_ptr<Texture> none;
    const auto* t = Find(textures_, id);
    return t ? t->texture : none;
}
void Material::SetTextureScale(PropertyId id, glm::vec2 scale) {
    TextureEntry(id).scale = scale;
}
glm::vec2 Material::GetTextureScale(PropertyId id) const {
    const auto* t = Find(textures_, id);
    return t ? t->scale : glm::vec2(1.0f);
}
void Material::SetTextureOffset(PropertyId id, glm::vec2 offset) {
    TextureEntry(id).offset = offset;
}
glm::vec2 Material::GetTextureOffset(PropertyId id) const {
    const auto* t = Find(textures_, id);
    return t ? t->offset : glm::vec2(0.0f);
}
bool Material::HasColor(PropertyId id) const {
    return Find(colors_, id) != nullptr;
}
bool Material::HasFloat(PropertyId id) const {
    return Find(floats_, id) != nullptr;
}
bool Material::HasTexture(PropertyId id) const {
    const auto* t = Find(textures_, id);
    // A slot may exist with just a scale or offset, so finding one is not enough; FindTexture does
    // return such a slot.
    return t && t->texture;
}
const Material::TextureSlot* Material::FindTexture(PropertyId id) const {
    return Find(textures_, id);
}
std::uint64_t Material::TextureVersions() const {
    std::uint64_t sum = 0;
    for (const auto& e : textures_)
        if (e.value.texture) sum += e.value.texture->Version();
    return sum;
}
glm::vec4 Material::Color() const {
    return GetColor(kColor);
}
void Material::SetColor(const glm::vec4& c) {
    SetColor(kColor, c);
}

std::shared_ptr<Material> Material::FromJson(const Json& j, const std::string& name) {
    // Load reports this null as a malformed material.
    if (!j.is_object()) return nullptr;
    auto m = std::make_shared<Material>(j.value("shader", std::string("Standard")));
    m->name = name;
    // Assigned after the constructor has applied the shader's queue, so a queue in the file wins,
    // even a lower one.
    if (j.contains("queue") && j["queue"].is_number_integer()) m->renderQueue_ = j["queue"].get<int>();
    if (j.contains("colors") && j["colors"].is_object())
        for (auto& [k, v] : j["colors"].items()) m->SetColor(k, JsonColor(v, glm::vec4(1.0f)));
    if (j.contains("floats") && j["floats"].is_object())
        for (auto& [k, v] : j["floats"].items())
            if (v.is_number()) m->SetFloat(k, v.get<float>());
    if (j.contains("textures") && j["textures"].is_object())
        for (auto& [k, v] : j["textures"].items()) {
            // A texture is given either as a plain path or as an object with "path", "scale" and
            // "offset". With an empty path the scale and offset are still stored.
            std::string path = v.is_string() ? v.get<std::string>() : v.value("path", std::string());
            if (!path.empty()) m->SetTexture(k, Texture::Load(path));
            if (v.is_object()) {
                if (v.contains("scale")) m->SetTextureScale(k, JsonVec2(v["scale"], glm::vec2(1.0f)));
                if (v.contains("offset")) m->SetTextureOffset(k, JsonVec2(v["offset"], glm::vec2(0.0f)));
            }
        }
    return m;
}

std::shared_ptr<Material> Material::Load(const std::string& assetPath) {
    static std::map<std::string, std::shared_ptr<Material>> cache;
    // Only successes are cached: a missing or malformed file is read and logged again on the next
    // call. The cache holds a shared pointer, so a loaded material lives on after its last user
    // lets go.
    if (auto it = cache.find(assetPath); it != cache.end()) return it->second;
    auto json = Assets::ReadJson(assetPath);
    if (!json) {
        Log::Error("[Render] [Material] Missing material " + assetPath);
        return nullptr;
    }
    auto m = FromJson(*json, assetPath);
    if (!m) {
        Log::Error("[Render] [Material] Malformed material " + assetPath);
        return nullptr;
    }
    cache[assetPath] = m;
    return m;
}

// Values are laid over the present ones: properties found only here stay, and the shader and queue
// are untouched. A slot without a texture in the other material clears the texture here.
void Material::CopyPropertiesFrom(const Material& other) {
    for (const auto& e : other.colors_) SetColor(e.id, e.value);
    for (const auto& e : other.floats_) SetFloat(e.id, e.value);
    for (const auto& e : other.textures_) {
        SetTexture(e.id, e.value.texture);
        SetTextureScale(e.id, e.value.scale);
        SetTextureOffset(e.id, e.value.offset);
    }
}

}  // namespace engine
