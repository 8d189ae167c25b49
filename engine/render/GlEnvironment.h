#pragma once
// The environment cube maps glossy surfaces reflect (Reflected in the common shader block): one made
// from the sky program's function (clouds, sun, horizon and fog), drawn again only when the sky's
// colours, the sun or the fog change, and one of the room around the active ReflectionProbe, drawn
// when the probe is enabled or refreshed. Both are kept between frames: a steady frame draws neither
// and allocates nothing; it only binds the map in use. Internal to the GL renderer.

#include <epoxy/gl.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/GlFrame.h"
#include "engine/render/GlMeshPass.h"

namespace engine {
class ReflectionProbe;
}

namespace engine::gl {

class Environment {
  public:
    static constexpr int kSkySize = 128;  // texels along a face of the sky's map

    void Init();
    // Draws the maps that are out of date (with `meshes`, which it leaves collected for the probe's
    // last face) and binds the one reflections read now: the probe's while one is enabled, else the sky's.
    // Leaves the default framebuffer bound; the caller sets its viewport again.
    void Update(const CameraFrame& frame, Programs& programs, MeshPass& meshes, std::vector<unsigned>& stamps,
                unsigned& stamp, FrameStats& stats);

  private:
    struct Cube {
        GLuint texture = 0;
        int size = 0;
    };
    bool Allocate(Cube& cube, int size);
    bool Target(const Cube& cube, int face);
    void DrawSky(const CameraFrame& frame, Programs& programs, std::vector<unsigned>& stamps, unsigned& stamp,
                 FrameStats& stats);
    // False when the room's map could not be drawn (reflections then keep the sky's).
    bool DrawProbe(const ReflectionProbe& probe, const CameraFrame& frame, Programs& programs,
                   MeshPass& meshes, std::vector<unsigned>& stamps, unsigned& stamp, FrameStats& stats);

    Cube sky_, probe_;
    GLuint fbo_ = 0, depth_ = 0, emptyVao_ = 0;
    int depthSize_ = 0;
    std::uint64_t skyDrawn_ = 0;  // a hash of the sky it shows, 0 for nothing yet
    const ReflectionProbe* probeDrawn_ = nullptr;
    std::uint64_t probeRevision_ = 0;
    bool probeValid_ = false;
    glm::vec3 probePosition_{0.0f};
    bool failed_ = false;
};

}  // namespace engine::gl
