#include "engine/render/Material.h"

#include <map>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"

namespace engine {

Material::Material(std::string shader) {
    SetShader(std::move(shader));
}

void Material::SetShader(const std::string& shader) {
    shader_ = shader;
    if (shader == "Transparent" || shader == "Particle" || shader == "Shadow")
        renderQueue_ = std::max(renderQueue_, kQueueTransparent);
}

glm::vec4 Material::GetColor(const std::string& p, glm::vec4 fallback) const {
    auto it = colors_.find(p);
    return it == colors_.end() ? fallback : it->second;
}
float Material::GetFloat(const std::string& p, float fallback) const {
    auto it = floats_.find(p);
    return it == floats_.end() ? fallback : it->second;
}
std::shared_ptr<Texture> Material::GetTexture(const std::string& p) const {
    auto it = textures_.find(p);
    return it == textures_.end() ? nullptr : it->second;
}
glm::vec2 Material::GetTextureScale(const std::string& p) const {
    auto it = textureScales_.find(p);
    return it == textureScales_.end() ? glm::vec2(1.0f) : it->second;
}
glm::vec2 Material::GetTextureOffset(const std::string& p) const {
    auto it = textureOffsets_.find(p);
    return it == textureOffsets_.end() ? glm::vec2(0.0f) : it->second;
}

std::shared_ptr<Material> Material::FromJson(const Json& j, const std::string& name) {
    if (!j.is_object()) return nullptr;
    auto m = std::make_shared<Material>(j.value("shader", std::string("Standard")));
    m->name = name;
    if (j.contains("queue") && j["queue"].is_number_integer()) m->renderQueue_ = j["queue"].get<int>();
    if (j.contains("colors") && j["colors"].is_object())
        for (auto& [k, v] : j["colors"].items()) m->SetColor(k, JsonColor(v, glm::vec4(1.0f)));
    if (j.contains("floats") && j["floats"].is_object())
        for (auto& [k, v] : j["floats"].items())
            if (v.is_number()) m->SetFloat(k, v.get<float>());
    if (j.contains("textures") && j["textures"].is_object())
        for (auto& [k, v] : j["textures"].items()) {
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

}  // namespace engine
