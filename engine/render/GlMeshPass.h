#pragma once
// Draws every MeshRenderer a camera sees (those whose bounds lie outside its view are skipped): the
// opaque queue sorted by program, material and mesh so that
// repeated meshes (wheels, pins, coins) go out as one instanced draw, then the transparent queue by
// render queue and back to front, consecutive equal draws instanced too. Buffers are kept between
// frames: a steady frame allocates nothing. Internal to the GL renderer.

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "engine/render/GlFrame.h"
#include "engine/render/GlResources.h"

namespace engine {
class Material;
class Mesh;
}  // namespace engine

namespace engine::gl {

class MeshPass {
  public:
    void Init();
    // Collects the camera's items into the two queues and uploads their instance data.
    void Collect(const CameraFrame& frame, Programs& programs);
    void DrawOpaque(const CameraFrame& frame, Programs& programs, std::vector<unsigned>& stamps,
                    FrameStats& stats);
    void DrawTransparent(const CameraFrame& frame, Programs& programs, std::vector<unsigned>& stamps,
                         FrameStats& stats);
    // Shadow mode: collects the opaque submeshes of renderers that cast shadows inside the view volume
    // `viewProj`, grouped by mesh so equal ones go out as one instanced draw, and uploads their poses.
    void CollectCasters(const glm::mat4& viewProj, unsigned cullingMask);
    // Draws what CollectCasters found with the program in use (depth only: no material is applied).
    void DrawDepth(FrameStats& stats);
    // A hash of what the last collection holds (meshes, their versions and poses): equal hashes draw
    // equal pictures.
    std::uint64_t Signature() const;
    // Renderers the last Collect left out because the camera could not see them.
    std::size_t Culled() const { return culled_; }

  private:
    struct Item {
        int shader;
        const Material* material;
        Mesh* mesh;
        std::uint32_t sub;
        int queue;
        float dist;
        std::uint32_t pose;  // index into poses_
    };
    void Upload();
    void Draw(std::vector<Item>& items, std::size_t instanceBase, bool transparent, const CameraFrame& frame,
              Programs& programs, std::vector<unsigned>& stamps, FrameStats& stats);

    GLuint instanceBuffer_ = 0;
    std::size_t instanceCapacity_ = 0;
    std::vector<Item> opaque_, transparent_;
    std::vector<InstanceData> poses_, instances_;
    std::size_t culled_ = 0;
};

}  // namespace engine::gl
