#pragma once
// engine::Texture: RGBA8 pixels on the CPU plus an opaque GPU copy made by the renderer on first use,
// or, for a texture loaded from a KTX file, its ETC2 compressed mip levels as they are uploaded (a
// quarter to an eighth of the memory; every GLES 3.0 device decodes them). Loading needs no GL context.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture {
  public:
    enum class Filter { Nearest, Linear, Mipmapped };
    enum class Wrap { Repeat, Clamp };

    Texture(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row 0 is the top row of the image. Empty for a compressed texture.
    std::vector<std::uint8_t>& Pixels() { return pixels_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    void SetPixel(int x, int y, std::uint32_t rgba);
    std::uint32_t GetPixel(int x, int y) const;
    void MarkChanged() { ++version_; }
    std::uint64_t Version() const { return version_; }

    Filter filter = Filter::Mipmapped;
    Wrap wrap = Wrap::Repeat;
    std::string name;

    // PNG/JPEG/TGA from assets through stb_image; nullptr when missing or unreadable (logged). Cached.
    static std::shared_ptr<Texture> Load(const std::string& assetPath);
    static std::shared_ptr<Texture> FromMemory(const std::uint8_t* data, std::size_t size,
                                               const std::string& name);
    static std::shared_ptr<Texture> White();

    // ETC2 data from a KTX (version 1) file: the GL internal format and each mip level's bytes, the
    // largest first.
    struct Compressed {
        std::uint32_t format = 0;
        std::vector<std::vector<std::uint8_t>> levels;
    };
    const Compressed* CompressedData() const { return compressed_.get(); }
    // A KTX file of ETC2/EAC data; nullptr (logged) for a torn or foreign file.
    static std::shared_ptr<Texture> FromKtx(const std::uint8_t* data, std::size_t size,
                                            const std::string& name);
    // When set (the renderer does on OpenGL ES), Load takes "NAME.ktx" where it exists.
    static void SetPreferCompressed(bool prefer);

    std::shared_ptr<void> gpu;
    std::uint64_t gpuVersion = 0;

  private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 1;
    std::shared_ptr<const Compressed> compressed_;
};

}  // namespace engine
