#pragma once
// engine::Material: a shader by name plus named properties: colours ("_Color", "_ColorA", "_ColorB",
// "_VinylColor"), floats ("_BlendDest", "_Glossiness"), textures ("_MainTex", "_VinylTex") with a
// scale and offset each. Missing properties read as the given fallback. Materials are shared by
// pointer; Clone() gives a renderer its own copy before it changes colours.
//
// Shaders: "Standard" (lit, _Color, _MainTex), "Unlit" (_Color, _MainTex), "Transparent" (unlit,
// alpha-blended; the render queue defaults to 3000; "_BlendDest" picks the destination factor: 1 = one
// (additive), 10 = one minus source alpha), "CarPaint" (lit two-tone body: _ColorA, _ColorB and a vinyl
// _VinylTex tinted by _VinylColor), "Particle" (additive), "Shadow" (blob shadow: multiplies the ground).

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Json.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
  public:
    static constexpr int kQueueGeometry = 2000;
    static constexpr int kQueueTransparent = 3000;
    static constexpr float kBlendOne = 1.0f;
    static constexpr float kBlendOneMinusSrcAlpha = 10.0f;

    explicit Material(std::string shader = "Standard");
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

    const std::string& Shader() const { return shader_; }
    void SetShader(const std::string& shader);
    std::string name;

    void SetColor(const std::string& property, const glm::vec4& color) { colors_[property] = color; }
    glm::vec4 GetColor(const std::string& property, glm::vec4 fallback = glm::vec4(1.0f)) const;
    void SetFloat(const std::string& property, float value) { floats_[property] = value; }
    float GetFloat(const std::string& property, float fallback = 0.0f) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture) {
        textures_[property] = std::move(texture);
    }
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;
    void SetTextureScale(const std::string& property, glm::vec2 scale) { textureScales_[property] = scale; }
    glm::vec2 GetTextureScale(const std::string& property) const;
    void SetTextureOffset(const std::string& property, glm::vec2 offset) {
        textureOffsets_[property] = offset;
    }
    glm::vec2 GetTextureOffset(const std::string& property) const;
    bool HasColor(const std::string& property) const { return colors_.count(property) != 0; }
    bool HasFloat(const std::string& property) const { return floats_.count(property) != 0; }
    bool HasTexture(const std::string& property) const { return textures_.count(property) != 0; }

    // Shorthands for "_Color" and "_MainTex".
    glm::vec4 Color() const { return GetColor("_Color"); }
    void SetColor(const glm::vec4& c) { SetColor("_Color", c); }

    int RenderQueue() const { return renderQueue_; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }
    bool IsTransparent() const { return renderQueue_ >= kQueueTransparent; }

    // { "shader": "CarPaint", "queue": 2000, "colors": { "_ColorA": [r,g,b,a] }, "floats": {...},
    //   "textures": { "_VinylTex": { "path": "Textures/V_1", "scale": [2,2], "offset": [0,0] } } }
    static std::shared_ptr<Material> FromJson(const Json& json, const std::string& name);
    // A material asset ("Game/Materials/M_Body"); nullptr when missing or malformed (logged). Cached:
    // callers share the returned material, so clone it before changing it.
    static std::shared_ptr<Material> Load(const std::string& assetPath);

    const std::map<std::string, glm::vec4>& Colors() const { return colors_; }
    const std::map<std::string, float>& Floats() const { return floats_; }
    const std::map<std::string, std::shared_ptr<Texture>>& Textures() const { return textures_; }

  private:
    std::string shader_;
    int renderQueue_ = kQueueGeometry;
    std::map<std::string, glm::vec4> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, glm::vec2> textureScales_;
    std::map<std::string, glm::vec2> textureOffsets_;
};

}  // namespace engine
