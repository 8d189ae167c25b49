/*
 * Turns rectangles into vertices, indices and draw commands for one frame. Begin empties the
 * lists, SetTexture opens a command when the texture changes, and the Add methods append to the
 * last command through AddQuad. Clip and shape are copied into each vertex, so changing them
 * between quads does not start a new command.
 */
#include "engine/ui/UiBatch.h"

#include <algorithm>

#include "engine/ui/UiAtlas.h"

namespace engine {

std::uint32_t PackColor(const glm::vec4& c) {
    // Adding 0.5 rounds to the nearest step, so 0.5 becomes 128. Red ends up in the lowest byte
    // and alpha in the highest.
    auto b = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

void UiBatch::Begin(glm::vec2 screenPixels) {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    texture_ = nullptr;
    screen_ = screenPixels;
    ClearClip();
}

void UiBatch::SetTexture(Texture* texture) {
    // The list is checked too because Begin sets texture_ to null, and a first call with null
    // still has to open a command.
    if (!commands_.empty() && texture == texture_) return;
    texture_ = texture;
    // A command that has no indices yet is given the new texture, so switching twice in a row
    // leaves no empty draw.
    if (!commands_.empty() && commands_.back().indexCount == 0) {
        commands_.back().texture = texture;
        return;
    }
    commands_.push_back({texture, std::uint32_t(indices_.size()), 0});
}

void UiBatch::AddQuad(const glm::vec2 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4 colors[4],
                      glm::vec2 shapeCenter, glm::vec2 shapeHalf, const glm::vec4& shape) {
    if (commands_.empty()) SetTexture(&UiAtlas::Get().GetTexture());
    const std::uint32_t base = std::uint32_t(vertices_.size());
    const glm::vec2 uvs[4] = {{uvMin.x, uvMin.y}, {uvMax.x, uvMin.y}, {uvMax.x, uvMax.y}, {uvMin.x, uvMax.y}};
    for (int i = 0; i < 4; ++i) {
        UiVertex v;
        v.position = corners[i];
        v.uv = uvs[i];
        v.color = PackColor(colors[i]);
        v.rectPos = corners[i] - shapeCenter;
        v.rectHalf = shapeHalf;
        v.shape = shape;
        v.clip = clip_;
        vertices_.push_back(v);
    }
    // Two triangles share the diagonal from corner 0 to corner 2. For the second quad base is 4,
    // which gives 4, 5, 6 and 4, 6, 7.
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + k);
    commands_.back().indexCount += 6;
}

void UiBatch::AddRect(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                      const glm::vec4& color) {
    // Drops a rectangle that lies wholly outside the clip or only touches its edge. One that is
    // partly inside is kept whole, with the clip stored in its vertices.
    if (max.x <= clip_.x || max.y <= clip_.y || min.x >= clip_.z || min.y >= clip_.w) return;
    const glm::vec2 corners[4] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
    const glm::vec4 colors[4] = {color, color, color, color};
    AddQuad(corners, uvMin, uvMax, colors, (min + max) * 0.5f, (max - min) * 0.5f, glm::vec4(0.0f));
}

void UiBatch::AddRoundedRect(glm::vec2 min, glm::vec2 max, float radius, float softness, const glm::vec4& top,
                             const glm::vec4& bottom, UiShapeMode mode, float fill) {
    // The quad grows by the softness so a blurred edge (shadows) is not cut off.
    const float grow = std::max(softness, 1.0f);
    const glm::vec2 qmin = min - grow, qmax = max + grow;
    if (qmax.x <= clip_.x || qmax.y <= clip_.y || qmin.x >= clip_.z || qmin.y >= clip_.w) return;
    const glm::vec2 corners[4] = {{qmin.x, qmin.y}, {qmax.x, qmin.y}, {qmax.x, qmax.y}, {qmin.x, qmax.y}};
    const glm::vec4 colors[4] = {bottom, bottom, top, top};
    // Taken from the size before growing, so the shape keeps its true edge and the added margin
    // lies outside it.
    const glm::vec2 half = (max - min) * 0.5f;
    // A 100 x 40 rectangle allows a radius of at most 20, so a request for 30 becomes 20. Max must
    // not be below min, or the clamp's bounds would cross.
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    const glm::vec2 white = UiAtlas::Get().WhiteUv();
    AddQuad(corners, white, white, colors, (min + max) * 0.5f, half,
            glm::vec4(radius, std::max(softness, 0.75f), float(int(mode)), fill));
}

}  // namespace engine
