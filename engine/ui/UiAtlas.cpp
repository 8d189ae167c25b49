/*
 * Packs images into one square texture by filling rows, called shelves, from left to right and
 * stacking each new shelf below the last. Allocate picks the place, WriteAlpha or WriteRgba fills
 * it and widens the dirty row range, and Region turns the same numbers into UVs. When space runs
 * out everything is dropped and the generation goes up, so a region may be kept only while
 * Generation stays the same.
 */
#include "engine/ui/UiAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace engine {

UiAtlas& UiAtlas::Get() {
    static UiAtlas atlas;
    return atlas;
}

UiAtlas::UiAtlas() {
    Reset();
}

void UiAtlas::Reset() {
    texture_ = std::make_shared<Texture>(kSize, kSize);
    texture_->filter = Texture::Filter::Linear;
    texture_->wrap = Texture::Wrap::Clamp;
    texture_->name = "UiAtlas";
    Recycle();
}

void UiAtlas::Recycle() {
    ++generation_;
    texture_->MarkChanged();
    std::fill(texture_->Pixels().begin(), texture_->Pixels().end(), std::uint8_t(0));
    shelfX_ = shelfY_ = shelfH_ = 0;
    sprites_.clear();
    int x = 0, y = 0;
    // On empty shelves this lands at (1, 1), so the UV below is 3/2048 on both axes. That is the
    // middle of the 4 x 4 block, where linear filtering reads white texels only.
    Place(4, 4, x, y);
    std::uint8_t white[4 * 4 * 4];
    std::memset(white, 255, sizeof(white));
    WriteRgba(x, y, 4, 4, white);
    whiteUv_ = glm::vec2((x + 2.0f) / kSize, (y + 2.0f) / kSize);
    // Set after the white block is written, because the cleared rows have to be uploaded too, not
    // just the few that WriteRgba marked.
    dirtyMin_ = 0;
    dirtyMax_ = kSize;
}

bool UiAtlas::Allocate(int w, int h, int& outX, int& outY) {
    // Tested first so that an area that can never fit does not empty the atlas for nothing.
    if (w + 2 > kSize || h + 2 > kSize) return false;
    if (Place(w, h, outX, outY)) return true;
    Log::Info("[UI] [Atlas] The UI atlas is full; it starts again with what is on screen now");
    Recycle();
    return Place(w, h, outX, outY);
}

// A 30 x 20 request takes a 32 x 22 cell and returns the texel one in from its corner. With
// shelfX_ at 2030 that cell would end at 2062, past 2048, so a new shelf starts below the tallest
// cell of the current one.
bool UiAtlas::Place(int w, int h, int& outX, int& outY) {
    const int bw = w + 2, bh = h + 2;
    if (shelfX_ + bw > kSize) {
        shelfY_ += shelfH_;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + bh > kSize) return false;
    outX = shelfX_ + 1;
    outY = shelfY_ + 1;
    shelfX_ += bw;
    shelfH_ = std::max(shelfH_, bh);
    return true;
}

void UiAtlas::MarkDirty(int y0, int y1) {
    dirtyMin_ = std::min(dirtyMin_, y0);
    dirtyMax_ = std::max(dirtyMax_, y1);
    texture_->MarkChanged();
}

void UiAtlas::WriteAlpha(int x, int y, int w, int h, const std::uint8_t* src, int pitch) {
    auto& px = texture_->Pixels();
    for (int r = 0; r < h; ++r) {
        std::uint8_t* dst = &px[(std::size_t(y + r) * kSize + x) * 4];
        // The pitch is the byte step between source rows; it may be larger than w when rows are
        // padded.
        const std::uint8_t* s = src + std::ptrdiff_t(r) * pitch;
        for (int c = 0; c < w; ++c) {
            dst[c * 4 + 0] = 255;
            dst[c * 4 + 1] = 255;
            dst[c * 4 + 2] = 255;
            dst[c * 4 + 3] = s[c];
        }
    }
    MarkDirty(y, y + h);
}

void UiAtlas::WriteRgba(int x, int y, int w, int h, const std::uint8_t* src) {
    auto& px = texture_->Pixels();
    for (int r = 0; r < h; ++r)
        std::memcpy(&px[(std::size_t(y + r) * kSize + x) * 4], src + std::size_t(r) * w * 4,
                    std::size_t(w) * 4);
    MarkDirty(y, y + h);
}

AtlasRegion UiAtlas::Region(int x, int y, int w, int h) const {
    AtlasRegion r;
    r.uvMin = glm::vec2(float(x) / kSize, float(y) / kSize);
    r.uvMax = glm::vec2(float(x + w) / kSize, float(y + h) / kSize);
    r.width = w;
    r.height = h;
    r.valid = true;
    return r;
}

AtlasRegion UiAtlas::Sprite(const std::string& assetPath) {
    auto it = sprites_.find(assetPath);
    if (it != sprites_.end()) return it->second;
    AtlasRegion region;
    auto tex = Texture::Load(assetPath);
    int x = 0, y = 0;
    if (tex && Allocate(tex->Width(), tex->Height(), x, y)) {
        WriteRgba(x, y, tex->Width(), tex->Height(), tex->Pixels().data());
        region = Region(x, y, tex->Width(), tex->Height());
    }
    // Stored only now because Allocate may have cleared sprites_. A failed load is stored as an
    // invalid region too, so it is not tried again until the atlas is next emptied.
    sprites_[assetPath] = region;
    return region;
}

}  // namespace engine
