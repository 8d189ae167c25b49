#pragma once
// Lines, particles and 3D text of one camera: camera-facing ribbons and quads built into one dynamic
// buffer kept between frames, drawn unlit and blended after the transparent meshes. Internal to the GL
// renderer.

#include <epoxy/gl.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/render/GlFrame.h"
#include "engine/render/GlResources.h"
#include "engine/render/Material.h"
#include "engine/render/TextMesh.h"

namespace engine::gl {

class EffectsPass {
  public:
    void Init();
    void Draw(const CameraFrame& frame, Programs& programs, std::vector<unsigned>& stamps, FrameStats& stats);

  private:
    void Push(glm::vec3 p, glm::vec2 uv, glm::vec4 c);
    void PushQuad(const glm::vec3 (&corners)[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 c);
    void BuildLines(const CameraFrame& frame);
    void BuildParticles(const CameraFrame& frame);
    void BuildTexts(const CameraFrame& frame);

    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::size_t vboCapacity_ = 0, iboCapacity_ = 0;
    std::vector<MeshVertex> verts_;
    std::vector<std::uint32_t> indices_;
    std::vector<glm::vec3> linePoints_;
    std::vector<TextMesh::Quad> quads_;
    struct Range {
        std::size_t start, count;
        bool additive, text;
        bool soft = false;  // particles: drawn with the round soft spot
    };
    std::vector<Range> ranges_;
    std::shared_ptr<Material> plain_, soft_, text_;
};

}  // namespace engine::gl
