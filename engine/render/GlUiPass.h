#pragma once
// The UI over everything: every root canvas batched by UiSystem (no GL there) and drawn from buffers
// kept between frames. Internal to the GL renderer.

#include <epoxy/gl.h>

#include <cstddef>

#include "engine/render/GlFrame.h"
#include "engine/ui/UiBatch.h"

namespace engine::gl {

class UiPass {
  public:
    void Init();
    // Lays out and batches every canvas (no GL); Draw then sends the batch.
    void Build();
    const UiBatch& Batch() const { return batch_; }
    void Draw(int width, int height, FrameStats& stats);

  private:
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLint screen_ = -1;
    std::size_t vboCapacity_ = 0, iboCapacity_ = 0;
    UiBatch batch_;
};

}  // namespace engine::gl
