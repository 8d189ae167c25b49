#pragma once
// What the frame loop needs from the machine it runs on. The desktop build provides an SDL window with
// GL rendering (engine/render); headless mode provides none and is stepped by its caller.
// A template for the next port: implement these four and hand the object to Engine::SetPlatform.

namespace engine {

class Platform {
  public:
    virtual ~Platform() = default;
    // Reads window, key, mouse and touch events into engine::Input; called first in every frame.
    virtual void PollEvents() = 0;
    // Draws the frame; called after the late-frame callbacks.
    virtual void Render() = 0;
    // Seconds the loop should wait before the next frame to hold the target frame rate (vsync aware).
    virtual void WaitForNextFrame(double frameStartRealSeconds, int targetFps) = 0;
    virtual void Shutdown() {}
};

}  // namespace engine
