#pragma once
// engine::UiAtlas: the one texture every UI element draws from: a white texel for flat shapes, the
// glyphs of every font size in use and the UI sprites. Keeping them together lets a whole canvas draw
// in one batch. Pixels live on the CPU (so text layout works headless); the renderer uploads the rows
// that changed since its last upload.

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/Texture.h"

namespace engine {

struct AtlasRegion {
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
    int width = 0;
    int height = 0;
    bool valid = false;
};

class UiAtlas {
  public:
    static constexpr int kSize = 2048;
    static UiAtlas& Get();

    // Reserves a w x h area (with a 1-texel border) and returns its top-left texel; false when full.
    bool Allocate(int w, int h, int& outX, int& outY);
    // Copies an 8-bit coverage bitmap as white with that alpha.
    void WriteAlpha(int x, int y, int w, int h, const std::uint8_t* src, int pitch);
    void WriteRgba(int x, int y, int w, int h, const std::uint8_t* src);
    AtlasRegion Region(int x, int y, int w, int h) const;
    // UV of a texel that is fully white and opaque.
    glm::vec2 WhiteUv() const { return whiteUv_; }
    // A sprite image from assets ("Textures/UI/Icon_Gold"), packed on first use; invalid when missing.
    AtlasRegion Sprite(const std::string& assetPath);

    Texture& GetTexture() { return *texture_; }
    const std::shared_ptr<Texture>& TexturePtr() const { return texture_; }
    // Rows changed since the last ClearDirty (min inclusive, max exclusive); empty when min >= max.
    int DirtyMin() const { return dirtyMin_; }
    int DirtyMax() const { return dirtyMax_; }
    void ClearDirty() { dirtyMin_ = kSize, dirtyMax_ = 0; }
    // Frees everything (tests); regions handed out before become invalid.
    void Reset();

  private:
    UiAtlas();
    void MarkDirty(int y0, int y1);
    std::shared_ptr<Texture> texture_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    int dirtyMin_ = 0, dirtyMax_ = kSize;
    glm::vec2 whiteUv_{0.0f};
    std::unordered_map<std::string, AtlasRegion> sprites_;
};

}  // namespace engine
