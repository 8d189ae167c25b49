#pragma once
// A saved window screenshot, read back for checks of what a player would see.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/DesktopPlatform.h"
#include "engine/ui/RectTransform.h"

#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace dorvek::test {

struct Screenshot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // RGB, top row first

    bool Load(const std::string& path) {
        int n = 0;
        unsigned char* d = stbi_load(path.c_str(), &w, &h, &n, 3);
        if (!d) return false;
        px.assign(d, d + std::size_t(w) * h * 3);
        stbi_image_free(d);
        return true;
    }
    // Brightness (0-255) of the pixel whose red byte is at `i`.
    int Luma(std::size_t i) const { return (px[i] * 3 + px[i + 1] * 6 + px[i + 2]) / 10; }
    // Pixels inside a canvas-unit rectangle (origin bottom left, `scale` pixels per unit) within a
    // clear margin of `color`: a text's ink.
    int Ink(const engine::Rect& r, float scale, const glm::vec4& color) const {
        const int x0 = std::max(0, int(r.x * scale)), x1 = std::min(w, int((r.x + r.width) * scale));
        const int y0 = std::max(0, int(r.y * scale)), y1 = std::min(h, int((r.y + r.height) * scale));
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = &px[(std::size_t(h - 1 - y) * w + x) * 3];
                const float d = std::abs(p[0] / 255.0f - color.r) + std::abs(p[1] / 255.0f - color.g) +
                                std::abs(p[2] / 255.0f - color.b);
                if (d < 0.25f) ++ink;
            }
        return ink;
    }
};

// Draws the frame again, saves it as NAME.png in the build folder (kept for a look after a failure)
// and reads it back.
inline Screenshot TakeScreenshot(const std::string& name) {
    const std::string path = std::string(DORVEK_BINARY_DIR) + "/" + name + ".png";
    Screenshot shot;
    EXPECT_TRUE(engine::SaveScreenshot(path)) << path;
    EXPECT_TRUE(shot.Load(path)) << path;
    return shot;
}

}  // namespace dorvek::test
