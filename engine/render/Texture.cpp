/*
 * Turns PNG, JPEG, TGA and KTX bytes into textures held on the CPU. Load tries a cache of weak
 * references, then, if compressed data is preferred, a KTX file, and last the ordinary picture;
 * FromKtx and FromMemory do the decoding. The result holds either RGBA8 pixels or compressed
 * levels with an empty pixel array, so pixel access has to allow for both. The cache and the
 * preference flag are shared by all calls and have no lock.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <map>

#include "engine/assets/Assets.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

// Every byte starts at 255, so a new texture is opaque white, which White relies on. A size of 0 x
// 0 gives no pixels at all, which FromKtx relies on.
Texture::Texture(int width, int height)
    : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height) * 4, 255) {}

// Red sits in the top byte: 0xFF000080 stores 255, 0, 0, 128. The version stays as it was;
// MarkChanged is a separate call.
void Texture::SetPixel(int x, int y, std::uint32_t rgba) {
    // A compressed texture has a real width and height but no pixels, so the bounds alone would
    // let the write through.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return;
    std::uint8_t* p = &pixels_[(std::size_t(y) * width_ + x) * 4];
    p[0] = std::uint8_t(rgba >> 24);
    p[1] = std::uint8_t(rgba >> 16);
    p[2] = std::uint8_t(rgba >> 8);
    p[3] = std::uint8_t(rgba);
}

std::uint32_t Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return 0;
    const std::uint8_t* p = &pixels_[(std::size_t(y) * width_ + x) * 4];
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::shared_ptr<Texture> Texture::FromMemory(const std::uint8_t* data, std::size_t size,
                                             const std::string& name) {
    int w = 0, h = 0, n = 0;
    // stb takes the length as an int; a larger size would turn negative in the cast.
    if (size > 0x7fffffff) return nullptr;
    // The final 4 asks for four channels whatever the file holds, so the result matches the RGBA8
    // layout; n is only the file's own count.
    stbi_uc* px = stbi_load_from_memory(data, int(size), &w, &h, &n, 4);
    if (!px) {
        Log::Error("[Render] [Texture] Cannot decode " + name + ": " + stbi_failure_reason());
        return nullptr;
    }
    auto tex = std::make_shared<Texture>(w, h);
    std::copy(px, px + std::size_t(w) * h * 4, tex->pixels_.begin());
    stbi_image_free(px);
    tex->name = name;
    return tex;
}

namespace {

bool g_preferCompressed = false;

// Built byte by byte, so it works at unaligned addresses and on any host byte order: 01 02 03 04
// gives 0x04030201.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Bytes of one 4 x 4 block of an ETC2/EAC format, 0 for any other format.
std::size_t BlockBytes(std::uint32_t format) {
    switch (format) {
        case 0x9274:  // COMPRESSED_RGB8_ETC2
        case 0x9275:  // COMPRESSED_SRGB8_ETC2
        case 0x9276:  // COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2
        case 0x9277:  // COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2
            return 8;
        case 0x9278:  // COMPRESSED_RGBA8_ETC2_EAC
        case 0x9279:  // COMPRESSED_SRGB8_ALPHA8_ETC2_EAC
            return 16;
        default:
            return 0;
    }
}

}  // namespace

void Texture::SetPreferCompressed(bool prefer) {
    g_preferCompressed = prefer;
}

std::shared_ptr<Texture> Texture::FromKtx(const std::uint8_t* data, std::size_t size,
                                          const std::string& name) {
    static const std::uint8_t kId[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    auto fail = [&](const std::string& why) -> std::shared_ptr<Texture> {
        Log::Error("[Render] [Texture] " + name + " is not a usable KTX file: " + why);
        return nullptr;
    };
    // The size test comes first, so the reads up to offset 63 below stay inside the data.
    if (size < 64 || !std::equal(kId, kId + 12, data)) return fail("no KTX 1 header");
    if (U32(data + 12) != 0x04030201) return fail("not little-endian");
    const std::uint32_t type = U32(data + 16), format = U32(data + 28), width = U32(data + 36),
                        height = U32(data + 40), depth = U32(data + 44), elements = U32(data + 48),
                        faces = U32(data + 52), levels = U32(data + 56), keyValues = U32(data + 60);
    const std::size_t block = BlockBytes(format);
    if (type != 0 || block == 0) return fail("not ETC2/EAC compressed data");
    // Depth and element count are 0 in a plain 2D file; a depth of 1 is accepted too.
    if (width < 1 || height < 1 || width > 16384 || height > 16384 || depth > 1 || elements > 0 || faces != 1)
        return fail("not a single 2D picture of a sensible size");
    // The last level must still have a pixel: 256 x 64 allows 9 levels (256 >> 8 is 1), a tenth
    // gives 0. Testing the range first keeps the shift count valid.
    if (levels < 1 || levels > 15 || (std::max(width, height) >> (levels - 1)) == 0)
        return fail("a wrong number of mip levels");
    std::size_t at = 64;
    // Compared by subtraction because at never exceeds size, whereas a sum could wrap where size_t
    // is 32 bits.
    if (keyValues > size - at) return fail("torn (key-value data)");
    at += keyValues;
    auto out = std::make_shared<Compressed>();
    out->format = format;
    for (std::uint32_t l = 0; l < levels; ++l) {
        const std::size_t w = std::max<std::size_t>(1, width >> l), h = std::max<std::size_t>(1, height >> l);
        // Partial blocks count as whole ones: a 10 x 6 level takes 3 x 2 blocks, 48 bytes at 8 per
        // block.
        const std::size_t expected = ((w + 3) / 4) * ((h + 3) / 4) * block;
        if (size - at < 4) return fail("torn (level " + std::to_string(l) + ")");
        const std::uint32_t bytes = U32(data + at);
        at += 4;
        if (bytes != expected) return fail("level " + std::to_string(l) + " has the wrong size");
        if (size - at < bytes) return fail("torn (level " + std::to_string(l) + ")");
        out->levels.emplace_back(data + at, data + at + bytes);
        // The size was checked to be a whole number of 8 or 16 byte blocks, so the rounding adds
        // nothing and at stays within size, as the next subtraction needs.
        at += (bytes + 3) & ~std::size_t(3);
    }
    // Built empty and then given its size, since the sized constructor would allocate the
    // uncompressed pixels.
    auto tex = std::make_shared<Texture>(0, 0);
    tex->width_ = int(width);
    tex->height_ = int(height);
    tex->filter = levels > 1 ? Filter::Mipmapped : Filter::Linear;
    tex->compressed_ = std::move(out);
    tex->name = name;
    return tex;
}

std::shared_ptr<Texture> Texture::Load(const std::string& assetPath) {
    // Weak references let a texture go with its last user; a later Load reads it again. The key is
    // the path as passed, so "a" and "a.png" are separate entries. Failures are not stored, so
    // they are retried.
    static std::map<std::string, std::weak_ptr<Texture>> cache;
    if (auto it = cache.find(assetPath); it != cache.end())
        if (auto t = it->second.lock()) return t;
    // The suffix goes after the whole path: "car.png" looks for "car.png.ktx".
    if (g_preferCompressed)
        if (auto ktx = Assets::Resolve(assetPath + ".ktx"); ktx && std::filesystem::is_regular_file(*ktx)) {
            auto bytes = Files::Read(*ktx);
            auto tex = bytes ? FromKtx(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(),
                                       assetPath)
                             : nullptr;
            if (tex) {
                cache[assetPath] = tex;
                return tex;
            }  // else the PNG below stands in
        }
    std::optional<std::filesystem::path> path;
    // The path as given wins over the added extensions. Resetting after each miss leaves path
    // empty when nothing matches.
    for (const char* ext : {"", ".png", ".jpg", ".tga"}) {
        path = Assets::Resolve(assetPath + ext);
        if (path && std::filesystem::is_regular_file(*path)) break;
        path.reset();
    }
    if (!path) {
        Log::Error("[Render] [Texture] Missing texture " + assetPath);
        return nullptr;
    }
    auto bytes = Files::Read(*path);
    if (!bytes) {
        Log::Error("[Render] [Texture] Cannot read " + path->string());
        return nullptr;
    }
    auto tex = FromMemory(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), assetPath);
    if (tex) cache[assetPath] = tex;
    return tex;
}

std::shared_ptr<Texture> Texture::White() {
    // One instance serves every caller, so a change to its pixels or settings shows everywhere it
    // is used.
    static std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(2, 2);
        t->name = "White";
        return t;
    }();
    return white;
}

}  // namespace engine
