// ETC2 textures from KTX files: a well-formed file gives its size and every mip level as stored; torn or
// foreign files are refused with a logged reason and never read past their end; under Xvfb the levels
// upload to a desktop GL and a GLES 3.0 context without a GL error; and the copies the content pipeline
// commits beside the game's PNGs (tools/textures/make_ktx.py) are what GLES loads, hold every mip
// level, and draw on GLES (decoded by the driver) like their PNGs.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/GlResources.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestWindow.h"

namespace {

// Appends `v` low byte first whatever the host's byte order, so 0x04030201 goes out as 01 02 03
// 04.
void Put(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// A KTX 1 file of `format` with `levels` mip levels of a width x height picture, every block `fill`.
std::vector<std::uint8_t> Ktx(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                              std::uint32_t levels, std::size_t blockBytes, std::uint8_t fill = 0x11) {
    // The 12 identifier bytes and the 13 words after them make a 64-byte header. With the 8
    // key-value bytes, the first level's size sits at offset 72 and its data at 76. The refusal
    // cases below patch bytes at these offsets, so a change of layout here must be carried over
    // there.
    std::vector<std::uint8_t> out = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    for (std::uint32_t v : {0x04030201u, 0u, 1u, 0u, format, 0x1907u, width, height, 0u, 0u, 1u, levels, 8u})
        Put(out, v);
    // The count must equal the last header word, 8, or a reader would look for the first level's
    // size in the wrong place.
    for (int i = 0; i < 8; ++i) out.push_back(0);  // key-value data nobody reads
    for (std::uint32_t l = 0; l < levels; ++l) {
        // Halving stops at one: level 4 of a 16x8 picture has a height of 8 >> 4 = 0, which
        // becomes 1.
        const std::uint32_t w = std::max(1u, width >> l), h = std::max(1u, height >> l);
        // Sides round up to whole 4x4 blocks, so a 2x1 level still takes one block. With blocks of
        // 8 or 16 bytes each size is a multiple of four, and the next size field needs no padding
        // before it.
        const std::uint32_t bytes = ((w + 3) / 4) * ((h + 3) / 4) * std::uint32_t(blockBytes);
        Put(out, bytes);
        out.insert(out.end(), bytes, fill);
    }
    return out;
}

// Parses from memory, so the tests can hand over damaged bytes without writing files.
std::shared_ptr<engine::Texture> Parse(const std::vector<std::uint8_t>& bytes) {
    return engine::Texture::FromKtx(bytes.data(), bytes.size(), "test.ktx");
}

TEST(KtxTexture, ReadsEveryLevelAsStored) {
    const auto rgb = Parse(Ktx(0x9274, 16, 8, 5, 8));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->Width(), 16);
    EXPECT_EQ(rgb->Height(), 8);
    EXPECT_TRUE(rgb->Pixels().empty()) << "no decoded copy is kept";
    ASSERT_NE(rgb->CompressedData(), nullptr);
    const auto& levels = rgb->CompressedData()->levels;
    // Stops the test on a wrong count, since the loop below indexes `sizes` by level and that has
    // five entries.
    ASSERT_EQ(levels.size(), 5u);
    // 16x8, 8x4, 4x2, 2x1, 1x1: 8 blocks, then 2, then one block each.
    const std::size_t sizes[] = {64, 16, 8, 8, 8};
    for (std::size_t l = 0; l < levels.size(); ++l) EXPECT_EQ(levels[l].size(), sizes[l]) << l;
    EXPECT_EQ(rgb->filter, engine::Texture::Filter::Mipmapped);
    EXPECT_EQ(rgb->GetPixel(0, 0), 0u) << "no pixels to read, and no read past them";

    // A single 4x4 level is exactly one 16-byte block, the smallest file with the larger block
    // size.
    const auto rgba = Parse(Ktx(0x9278, 4, 4, 1, 16));
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->CompressedData()->levels.at(0).size(), 16u);
    EXPECT_EQ(rgba->filter, engine::Texture::Filter::Linear) << "one level: no mipmaps to sample";
}

TEST(KtxTexture, RefusesTornAndForeignFiles) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    // Each case breaks one thing in the same valid file, 16x8 with five levels of 8-byte blocks.
    // The cut at 64 + 8 + 4 + 64 + 2 falls two bytes into the second level's size. Nine levels are
    // too many because 16 pixels halve to one in five. Setting byte 38 turns the width from 16
    // into 1048592.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"cut in the header", [](auto& b) { b.resize(40); }},
        {"cut in the last level", [](auto& b) { b.resize(b.size() - 3); }},
        {"cut before a level's size", [](auto& b) { b.resize(64 + 8 + 4 + 64 + 2); }},
        {"another identifier", [](auto& b) { b[5] = '2'; }},
        {"big-endian", [](auto& b) { b[12] = 0x04, b[15] = 0x01; }},
        {"uncompressed data", [](auto& b) { b[16] = 0x01; }},
        {"a format that is not ETC2", [](auto& b) { b[28] = 0xF1, b[29] = 0x83; }},
        {"a level of the wrong size", [](auto& b) { b[64 + 8] = 63; }},
        {"key-value data beyond the end",
         [](auto& b) { b[60] = 0xFF, b[61] = 0xFF, b[62] = 0xFF, b[63] = 0x7F; }},
        {"too many levels", [](auto& b) { b[56] = 9; }},
        {"a cube map", [](auto& b) { b[52] = 6; }},
        {"a huge picture", [](auto& b) { b[38] = 0x10; }},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one case's damage can't be the reason another is refused.
        auto bytes = Ktx(0x9274, 16, 8, 5, 8);
        c.spoil(bytes);
        EXPECT_EQ(Parse(bytes), nullptr) << c.what;
    }
}

TEST(KtxTexture, UploadsOnGlAndGles) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    for (const bool gles : {false, true}) {
        ASSERT_TRUE(dorvek::test::OpenTestWindow(64, 64, gles));
        auto tex = Parse(Ktx(0x9278, 16, 16, 5, 16, 0x00));
        ASSERT_NE(tex, nullptr);
        // Errors left from opening the window would be blamed on the upload; glGetError hands them
        // out one at a time, hence the loop.
        while (glGetError() != GL_NO_ERROR) {
        }
        // The renderer uploads a texture when a draw first binds it.
        EXPECT_NE(engine::gl::BindTexture(tex.get(), 0), 0u);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << (gles ? "GLES" : "GL");
        // Starts at a value no level count gives, so a query that writes nothing fails the check.
        GLint levels = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &levels);
        EXPECT_EQ(levels, 4) << "five levels as stored, none made";
        dorvek::test::CloseTestWindow();
    }
}

// The texture drawn over the whole window (blended over black, so its alpha shows too).
dorvek::test::Screenshot Drawn(const std::shared_ptr<engine::Texture>& texture, const std::string& name) {
    auto camNode = engine::Node::Create("Camera");
    auto* cam = camNode->AddComponent<engine::Camera>();
    cam->SetOrthographic(true);
    // The view is one unit high, so in a square window the 1x1 quad covers it exactly.
    cam->SetOrthographicSize(0.5f);
    cam->SetBackgroundColor({0, 0, 0, 1});
    camNode->GetTransform().SetPosition({0, 0, -5});
    auto quad = engine::Node::Create("Quad");
    auto* r = quad->AddComponent<engine::MeshRenderer>();
    r->SetMesh(engine::Mesh::Quad({1, 1}));
    auto m = std::make_shared<engine::Material>("Transparent");
    m->SetTexture("_MainTex", texture);
    r->SetMaterial(m);
    engine::Engine::Step(1.0f / 60.0f);
    const auto shot = dorvek::test::TakeScreenshot("ktx_" + name);
    // Both nodes go and another frame runs before returning, so the next picture isn't drawn with
    // this camera and quad still in the scene.
    engine::Destroy(camNode.get());
    engine::Destroy(quad.get());
    engine::Engine::Step(1.0f / 60.0f);
    return shot;
}

TEST(KtxTexture, CommittedCopiesDrawLikeTheirPngsOnGles) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::filesystem::path assets = std::filesystem::path(DORVEK_SOURCE_DIR) / "assets";
    std::vector<std::string> copies;
    // Only the last extension is dropped: `a/b.png.ktx` becomes `a/b.png`, the name of the PNG
    // beside it and the one passed to Load.
    for (const auto& e : std::filesystem::recursive_directory_iterator(assets))
        if (e.path().extension() == ".ktx")
            copies.push_back(
                std::filesystem::relative(e.path(), assets).replace_extension().generic_string());
    // Without a minimum, an empty search would skip the loop and compare nothing.
    ASSERT_GE(copies.size(), 10u) << "the tyre tread and the vinyl masks have compressed copies";
    ASSERT_TRUE(dorvek::test::OpenTestWindow(128, 128, true));
    engine::Texture::SetPreferCompressed(true);  // as the renderer does on GLES
    int contrast = 0;
    for (const std::string& png : copies) {
        SCOPED_TRACE(png);
        std::ifstream in(assets / png, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        // Decodes the PNG's own bytes, because Load with the same name picks the compressed copy
        // here.
        const auto original = engine::Texture::FromMemory(bytes.data(), bytes.size(), png);
        const auto packed = engine::Texture::Load(png);
        ASSERT_NE(original, nullptr);
        ASSERT_NE(packed, nullptr);
        ASSERT_NE(packed->CompressedData(), nullptr) << "GLES takes the copy";
        EXPECT_EQ(packed->Width(), original->Width());
        EXPECT_EQ(packed->Height(), original->Height());
        int levels = 1;
        // One level plus one for each halving of the longer side: 256 gives 9, and 100 gives 7
        // (100, 50, 25, 12, 6, 3, 1).
        for (int size = std::max(original->Width(), original->Height()); size > 1; size /= 2) ++levels;
        EXPECT_EQ(packed->CompressedData()->levels.size(), std::size_t(levels)) << "every mip level";

        const auto a = Drawn(original, "png"), b = Drawn(packed, "etc2");
        // The loop below walks both pictures with one index, so their sizes must match.
        ASSERT_EQ(a.px.size(), b.px.size());
        double diff = 0.0;
        int lo = 255, hi = 0;
        for (std::size_t i = 0; i < a.px.size(); ++i) {
            diff += std::abs(int(a.px[i]) - int(b.px[i]));
            lo = std::min<int>(lo, a.px[i]), hi = std::max<int>(hi, a.px[i]);
        }
        // Kept over all the pictures, since a single one may rightly be nearly flat.
        contrast = std::max(contrast, hi - lo);
        // The mean difference per colour byte, out of 255. ETC2 is lossy, so exact equality can't
        // be asked for. Two empty screenshots would give 0/0, which also fails this check.
        EXPECT_LT(diff / double(a.px.size()), 3.0) << "the driver's decoding of the copy matches the PNG";
    }
    // Two blank windows would match perfectly, so at least one PNG must show a clear range of
    // brightness.
    EXPECT_GT(contrast, 100) << "the pictures compared show something (a vinyl's shape)";
    // The setting belongs to the class, not to one texture, so it would carry over into later
    // tests in the same process.
    engine::Texture::SetPreferCompressed(false);
    dorvek::test::CloseTestWindow();
}

}  // namespace
