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

    // Reserves a w x h area (with a 1-texel border) and returns its top-left texel. When the atlas is
    // full (glyphs of many sizes after the window was resized often) it is emptied and a new generation
    // starts, so what is on screen is made again at its current size; false only for an area larger
    // than the atlas.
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
    // Bumped whenever the atlas is emptied (Reset, or full and recycled): regions from an earlier
    // generation are stale, so fonts drop their glyphs and widgets look their regions up again.
    std::uint32_t Generation() const { return generation_; }

  private:
    UiAtlas();
    void MarkDirty(int y0, int y1);
    bool Place(int w, int h, int& outX, int& outY);
    // Empties the atlas in place (the same texture object) and starts a new generation.
    void Recycle();
    std::uint32_t generation_ = 0;
    std::shared_ptr<Texture> texture_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    int dirtyMin_ = 0, dirtyMax_ = kSize;
    glm::vec2 whiteUv_{0.0f};
    std::unordered_map<std::string, AtlasRegion> sprites_;
};

}  // namespace engine
