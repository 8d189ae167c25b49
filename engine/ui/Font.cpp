/*
 * Opens font faces through FreeType and turns characters into cached metrics and atlas regions.
 * Get hands out one shared Font per name and owns it until the program ends. A face has one active
 * pixel size at a time, so SelectSize has to succeed before the main face is measured or rendered.
 * Glyphs are cached by size and character until the UI atlas changes generation, whereas size
 * metrics do not depend on the atlas and stay.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

// The static runs its initialiser once, so a failed start is logged once and later calls get the
// same null handle, which callers check before opening a face.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::Error("[UI] [Font] FreeType could not start");
            return FT_Library(nullptr);
        }
        return l;
    }();
    return lib;
}

constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kPersianFontDir = "/usr/share/fonts/truetype/noto/";

// Letters whose dots tell them apart: Arabic, its supplement and both presentation-form blocks.
bool IsArabicScript(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

}  // namespace

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (persianFace_) FT_Done_Face(static_cast<FT_Face>(persianFace_));
}

// The flag is set before the attempt, so a companion that is not installed costs one file access
// and one log line per Font, not one per glyph.
void* Font::PersianFace() {
    if (persianTried_) return persianFace_;
    persianTried_ = true;
    const bool bold = name_.find("Bold") != std::string::npos;
    const std::string path =
        std::string(kPersianFontDir) + (bold ? "NotoSansArabic-Bold.ttf" : "NotoSansArabic-Regular.ttf");
    FT_Face face = nullptr;
    if (Library() && FT_New_Face(Library(), path.c_str(), 0, &face) == 0) {
        persianFace_ = face;
    } else {
        Log::Info("[UI] [Font] " + path + " is not installed; Persian letters come from " + name_);
    }
    return persianFace_;
}

Font* Font::Get(const std::string& name) {
    static std::map<std::string, std::unique_ptr<Font>> fonts;
    static std::map<std::string, bool> failed;
    auto it = fonts.find(name);
    if (it != fonts.end()) return it->second.get();
    // Remembering the failure keeps a text that asks for a bad name every frame from reopening the
    // file and logging again.
    if (failed.count(name)) return nullptr;
    FT_Library lib = Library();
    // A name with a slash is taken as a path as it stands; "DejaVuSans-Bold" becomes that name
    // plus ".ttf" in the system folder.
    std::string path =
        name.find('/') != std::string::npos ? name : std::string(kSystemFontDir) + name + ".ttf";
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        Log::Error("[UI] [Font] Cannot open font " + path);
        failed[name] = true;
        return nullptr;
    }
    std::unique_ptr<Font> font(new Font());
    font->name_ = name;
    font->face_ = face;
    font->hasKerning_ = FT_HAS_KERNING(face);
    // Taken before the move empties the local pointer; the Font itself stays at this address as
    // the map grows.
    Font* raw = font.get();
    fonts[name] = std::move(font);
    return raw;
}

Font* Font::Default() {
    return Get("DejaVuSans");
}

// Skips FreeType when the size is already active. On failure currentSize_ keeps its old value, so
// the next request tries again. Width 0 tells FreeType to use the height for both.
bool Font::SelectSize(int pixelSize) {
    if (pixelSize == currentSize_) return true;
    if (FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, FT_UInt(pixelSize)) != 0) return false;
    currentSize_ = pixelSize;
    return true;
}

const Font::SizeMetrics& Font::Metrics(int pixelSize) {
    if (pixelSize < 1) pixelSize = 1;
    auto it = metrics_.find(pixelSize);
    if (it != metrics_.end()) return it->second;
    SizeMetrics m;
    if (SelectSize(pixelSize)) {
        FT_Face face = static_cast<FT_Face>(face_);
        // FreeType gives these in 1/64 pixel, so 960 is 15 pixels. Its descender is negative below
        // the baseline, and the sign is flipped to match SizeMetrics.
        m.ascender = float(face->size->metrics.ascender) / 64.0f;
        m.descender = -float(face->size->metrics.descender) / 64.0f;
        m.lineHeight = float(face->size->metrics.height) / 64.0f;
    }
    return metrics_[pixelSize] = m;
}

bool Font::HasGlyph(char32_t c) const {
    if (FT_Get_Char_Index(static_cast<FT_Face>(face_), FT_ULong(c)) != 0) return true;
    return IsArabicScript(c) && persianFace_ &&
           FT_Get_Char_Index(static_cast<FT_Face>(persianFace_), FT_ULong(c)) != 0;
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) {
    // Pairs that involve the Persian companion face are not kerned: the main face's table does not
    // describe its glyphs.
    if (!hasKerning_ || (persianFace_ && (IsArabicScript(left) || IsArabicScript(right))) ||
        !SelectSize(pixelSize))
        return 0.0f;
    // The kerning comes back for the face's active size, also in 1/64 pixel: -64 moves the right
    // character one pixel closer.
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Vector k{};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                   &k);
    return float(k.x) / 64.0f;
}

// The reference points into the cache and holds until a later call finds a new atlas generation
// and clears it, so callers should not keep it across frames.
const Font::Glyph& Font::GetGlyph(char32_t c, int pixelSize) {
    if (pixelSize < 1) pixelSize = 1;
    if (atlasGeneration_ != UiAtlas::Get().Generation()) {
        // The atlas started again: every region held is stale, glyphs are made anew at their current size.
        glyphs_.clear();
        atlasGeneration_ = UiAtlas::Get().Generation();
    }
    // Size in the upper 32 bits and character in the lower: 'A' (0x41) at 16 pixels is
    // 0x1000000041, so no two pairs share a key.
    const std::uint64_t key = (std::uint64_t(pixelSize) << 32) | std::uint64_t(c);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Int32 hinting = FT_LOAD_TARGET_LIGHT;
    // Set once the companion face is ready at this size; the main face's SelectSize is then
    // skipped. If the companion lacks the character or refuses the size, the main face is used.
    bool sized = false;
    FT_UInt index = 0;
    if (IsArabicScript(c)) {
        auto* persian = static_cast<FT_Face>(PersianFace());
        if (persian && FT_Get_Char_Index(persian, FT_ULong(c)) != 0) {
            // The companion has its own active size, tracked apart from currentSize_.
            if (persianSize_ == pixelSize || FT_Set_Pixel_Sizes(persian, 0, FT_UInt(pixelSize)) == 0) {
                persianSize_ = pixelSize;
                face = persian;
                sized = true;
            }
        } else if (pixelSize < kUnhintedBelow) {
            hinting = FT_LOAD_NO_HINTING;
        }
    }
    if (sized || SelectSize(pixelSize)) {
        index = FT_Get_Char_Index(face, FT_ULong(c));
        // Index 0 is the face's placeholder glyph, which is still loaded and drawn below. A
        // newline has no shape to miss, so it is not reported.
        g.missing = index == 0 && c != U'\n';
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | hinting) == 0) {
            FT_GlyphSlot slot = face->glyph;
            g.advance = float(slot->advance.x) / 64.0f;
            g.bearingX = slot->bitmap_left;
            g.bearingY = slot->bitmap_top;
            g.width = int(slot->bitmap.width);
            g.height = int(slot->bitmap.rows);
            int x = 0, y = 0;
            // A space has no bitmap, and the atlas may refuse the room; either way the region
            // stays invalid but the advance is kept, so the text after it is placed correctly.
            if (g.width > 0 && g.height > 0 && UiAtlas::Get().Allocate(g.width, g.height, x, y)) {
                UiAtlas::Get().WriteAlpha(x, y, g.width, g.height, slot->bitmap.buffer, slot->bitmap.pitch);
                g.region = UiAtlas::Get().Region(x, y, g.width, g.height);
            }
        }
    }
    // A glyph that failed to load is stored too, so it is not tried again until the cache is
    // cleared.
    return glyphs_[key] = g;
}

}  // namespace engine
