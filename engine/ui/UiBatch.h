#pragma once
// engine::UiBatch: the vertices and draw commands of one UI frame. Everything that samples the UI
// atlas with the same clip-free state merges into one command (clipping and rounded corners are per
// vertex), so a menu screen costs a handful of draw calls. Buffers are kept across frames: a steady UI
// frame does not allocate.

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

class Texture;
class Camera;

struct UiVertex {
    glm::vec2 position;  // pixels, origin bottom left
    glm::vec2 uv;
    std::uint32_t color;  // RGBA8, straight alpha
    glm::vec2 rectPos;    // pixels from the shape's centre (shapes only)
    glm::vec2 rectHalf;   // half size of the shape, pixels
    glm::vec4 shape;      // radius px, edge softness px, mode, fill amount
    glm::vec4 clip;       // min x, min y, max x, max y in pixels
};

struct UiDrawCommand {
    Texture* texture = nullptr;
    std::uint32_t indexStart = 0;
    std::uint32_t indexCount = 0;
};

// Ring: only a band of the rounded rectangle's edge, `fill` pixels wide, inward from its border.
enum class UiShapeMode { Textured = 0, RoundedRect = 1, RadialFill = 2, Ring = 3 };

class UiBatch {
  public:
    void Begin(glm::vec2 screenPixels);
    void SetClip(const glm::vec4& clipPixels) { clip_ = clipPixels; }
    const glm::vec4& Clip() const { return clip_; }
    void ClearClip() { clip_ = glm::vec4(-1e9f, -1e9f, 1e9f, 1e9f); }
    void SetTexture(Texture* texture);
    // A quad with corners bl, br, tr, tl (pixels) and uv box; `shapeCenter`/`shapeHalf` describe the
    // rounded rectangle the shader evaluates for shape modes.
    void AddQuad(const glm::vec2 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4 colors[4],
                 glm::vec2 shapeCenter, glm::vec2 shapeHalf, const glm::vec4& shape);
    // Axis-aligned rectangle helpers.
    void AddRect(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color);
    void AddRoundedRect(glm::vec2 min, glm::vec2 max, float radius, float softness, const glm::vec4& top,
                        const glm::vec4& bottom, UiShapeMode mode = UiShapeMode::RoundedRect,
                        float fill = 1.0f);

    const std::vector<UiVertex>& Vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& Indices() const { return indices_; }
    const std::vector<UiDrawCommand>& Commands() const { return commands_; }
    std::size_t DrawCalls() const { return commands_.size(); }
    glm::vec2 ScreenSize() const { return screen_; }

  private:
    std::vector<UiVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<UiDrawCommand> commands_;
    Texture* texture_ = nullptr;
    glm::vec4 clip_{-1e9f, -1e9f, 1e9f, 1e9f};
    glm::vec2 screen_{0.0f};
};

std::uint32_t PackColor(const glm::vec4& c);

}  // namespace engine
