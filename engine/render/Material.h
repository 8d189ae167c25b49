#pragma once
// engine::Material: a shader program (see ShaderLibrary) plus property values: colours ("_Color",
// "_ColorA", "_ColorB", "_VinylColor"), floats ("_BlendDest", "_Glossiness"), textures ("_MainTex",
// "_VinylTex") with a scale and offset each. Properties are kept by PropertyId; the string overloads
// intern the name, so code that sets a property every frame should keep the id. Missing properties read
// as the given fallback. Materials are shared by pointer; Clone() gives a renderer its own copy before
// it changes colours.
//
// Built-in shaders: "Standard" (lit, _Color, _MainTex, _Glossiness), "Unlit" (_Color, _MainTex),
// "Transparent" (unlit, alpha-blended; queue 3000), "Particle" (additive), "Shadow" (blob shadow); the
// game adds its own (the car's "CarPaint", "CarGlass" and "CarLamp", see game/cars/CarShaders). For
// transparent materials "_BlendDest" picks the destination factor: 1 = one (additive),
// 10 = one minus source alpha.

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
  public:
    static constexpr int kQueueGeometry = 2000;
    static constexpr int kQueueTransparent = 3000;
    static constexpr float kBlendOne = 1.0f;
    static constexpr float kBlendOneMinusSrcAlpha = 10.0f;

    explicit Material(std::string shader = "Standard");
    std::shared_ptr<Material> Clone() const;

    const std::string& Shader() const { return shader_; }
    // Takes the program's render queue (so a transparent shader makes the material transparent) and
    // resolves the program id; an unknown name is drawn with "Standard" (logged once when drawn).
    void SetShader(const std::string& shader);
    // The program id for drawing: resolved on first use and again after programs are registered.
    int ShaderId() const;
    std::string name;

    void SetColor(PropertyId id, const glm::vec4& color);
    glm::vec4 GetColor(PropertyId id, glm::vec4 fallback = glm::vec4(1.0f)) const;
    void SetFloat(PropertyId id, float value);
    float GetFloat(PropertyId id, float fallback = 0.0f) const;
    void SetTexture(PropertyId id, std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& GetTexture(PropertyId id) const;
    void SetTextureScale(PropertyId id, glm::vec2 scale);
    glm::vec2 GetTextureScale(PropertyId id) const;
    void SetTextureOffset(PropertyId id, glm::vec2 offset);
    glm::vec2 GetTextureOffset(PropertyId id) const;
    bool HasColor(PropertyId id) const;
    bool HasFloat(PropertyId id) const;
    bool HasTexture(PropertyId id) const;

    void SetColor(const std::string& p, const glm::vec4& c) { SetColor(PropertyToId(p), c); }
    glm::vec4 GetColor(const std::string& p, glm::vec4 fallback = glm::vec4(1.0f)) const {
        return GetColor(PropertyToId(p), fallback);
    }
    void SetFloat(const std::string& p, float v) { SetFloat(PropertyToId(p), v); }
    float GetFloat(const std::string& p, float fallback = 0.0f) const {
        return GetFloat(PropertyToId(p), fallback);
    }
    void SetTexture(const std::string& p, std::shared_ptr<Texture> t) {
        SetTexture(PropertyToId(p), std::move(t));
    }
    std::shared_ptr<Texture> GetTexture(const std::string& p) const { return GetTexture(PropertyToId(p)); }
    void SetTextureScale(const std::string& p, glm::vec2 s) { SetTextureScale(PropertyToId(p), s); }
    glm::vec2 GetTextureScale(const std::string& p) const { return GetTextureScale(PropertyToId(p)); }
    void SetTextureOffset(const std::string& p, glm::vec2 o) { SetTextureOffset(PropertyToId(p), o); }
    glm::vec2 GetTextureOffset(const std::string& p) const { return GetTextureOffset(PropertyToId(p)); }
    bool HasColor(const std::string& p) const { return HasColor(PropertyToId(p)); }
    bool HasFloat(const std::string& p) const { return HasFloat(PropertyToId(p)); }
    bool HasTexture(const std::string& p) const { return HasTexture(PropertyToId(p)); }

    // Shorthands for "_Color".
    glm::vec4 Color() const;
    void SetColor(const glm::vec4& c);

    int RenderQueue() const { return renderQueue_; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }
    bool IsTransparent() const { return renderQueue_ >= kQueueTransparent; }

    // Bumped by every change, so the renderer re-reads the values only when they change.
    std::uint64_t Version() const { return version_; }
    // The sum of its textures' versions: changes when a texture's pixels are replaced in place.
    std::uint64_t TextureVersions() const;

    // { "shader": "CarPaint", "queue": 2000, "colors": { "_ColorA": [r,g,b,a] }, "floats": {...},
    //   "textures": { "_VinylTex": { "path": "Textures/V_1", "scale": [2,2], "offset": [0,0] } } }
    static std::shared_ptr<Material> FromJson(const Json& json, const std::string& name);
    // A material asset ("Game/Materials/M_Body"); nullptr when missing or malformed (logged). Cached:
    // callers share the returned material, so clone it before changing it.
    static std::shared_ptr<Material> Load(const std::string& assetPath);

    struct TextureSlot {
        std::shared_ptr<Texture> texture;
        glm::vec2 scale{1.0f};
        glm::vec2 offset{0.0f};
    };
    // Values by property id (unset entries are absent); the renderer reads these when Version changes.
    const TextureSlot* FindTexture(PropertyId id) const;
    // Sets every colour, float and texture (with its scale and offset) that `other` has; keeps this
    // material's shader, queue and the properties `other` lacks.
    void CopyPropertiesFrom(const Material& other);

    // The renderer's per-material cache (resolved uniform values for its program).
    mutable std::shared_ptr<void> gpu;
    mutable std::uint64_t gpuVersion = 0;

  private:
    template <class T>
    struct Entry {
        PropertyId id;
        T value;
    };
    template <class T>
    static const T* Find(const std::vector<Entry<T>>& v, PropertyId id) {
        for (const auto& e : v)
            if (e.id == id) return &e.value;
        return nullptr;
    }
    TextureSlot& TextureEntry(PropertyId id);

    std::string shader_;
    mutable int shaderId_ = -1;
    mutable std::uint64_t shaderRevision_ = 0;
    int renderQueue_ = kQueueGeometry;
    std::uint64_t version_ = 1;
    std::vector<Entry<glm::vec4>> colors_;
    std::vector<Entry<float>> floats_;
    std::vector<Entry<TextureSlot>> textures_;
};

}  // namespace engine
