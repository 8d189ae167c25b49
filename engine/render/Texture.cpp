/*
 * Stores images as four bytes per pixel, row after row, made from a size, from encoded bytes or
 * from an asset path. Load looks in its cache, tries file names, reads the bytes and passes them
 * to FromMemory, which decodes them with stb_image; a failure on the way gives null. The cache has
 * no lock, so calls to Load must not overlap on different threads.
 */
#include "engine/render/Texture.h"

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

// Every byte starts at 255, opaque white, which White relies on. Negative sizes must not be
// passed, as the cast would make them huge.
Texture::Texture(int width, int height)
    : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height) * 4, 255) {}

// Red is the top byte whatever the machine's byte order: 0x11223344 is stored as 11 22 33 44. The
// version stays the same, so call MarkChanged after a batch of edits.
void Texture::SetPixel(int x, int y, std::uint32_t rgba) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(std::size_t(y) * width_ + x) * 4];
    p[0] = std::uint8_t(rgba >> 24);
    p[1] = std::uint8_t(rgba >> 16);
    p[2] = std::uint8_t(rgba >> 8);
    p[3] = std::uint8_t(rgba);
}

std::uint32_t Texture::GetPixel(int x, int y) const {
    // Outside the image the result equals a transparent black pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* p = &pixels_[(std::size_t(y) * width_ + x) * 4];
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::shared_ptr<Texture> Texture::FromMemory(const std::uint8_t* data, std::size_t size,
                                             const std::string& name) {
    int w = 0, h = 0, n = 0;
    // stb_image takes the length as an int, and a larger size would not fit. This refusal is not
    // logged.
    if (size > 0x7fffffff) return nullptr;
    // The final 4 forces four channels whatever the file has, so the copy below can count on w * h
    // * 4 bytes; n receives the file's own count.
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

std::shared_ptr<Texture> Texture::Load(const std::string& assetPath) {
    // Weak pointers let a texture go with its last user; the next Load then decodes it again.
    static std::map<std::string, std::weak_ptr<Texture>> cache;
    if (auto it = cache.find(assetPath); it != cache.end())
        if (auto t = it->second.lock()) return t;
    std::optional<std::filesystem::path> path;
    // The path is tried as given first, so "car" falls back to "car.png", then "car.jpg".
    for (const char* ext : {"", ".png", ".jpg", ".tga"}) {
        path = Assets::Resolve(assetPath + ext);
        if (path && std::filesystem::is_regular_file(*path)) break;
        // Without the reset, a failed last try would look like a find.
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
    // Failures are not cached, so a missing file is searched for and logged on each call. The key
    // is the path as asked: "car" and "car.png" load separately.
    if (tex) cache[assetPath] = tex;
    return tex;
}

// All callers share this one object, so editing its pixels would change it for each of them.
std::shared_ptr<Texture> Texture::White() {
    static std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(2, 2);
        t->name = "White";
        return t;
    }();
    return white;
}

}  // namespace engine
