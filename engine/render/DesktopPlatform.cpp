/*
 * Runs the engine in an SDL window with an OpenGL 3.3 core or OpenGL ES 3.0 context. SDL events
 * become input state in pixels with the origin at the bottom left, the renderer draws and swaps
 * only when a frame needs it, and the thread then sleeps until the next frame is due. Open has to
 * succeed before the frame methods are used, as they rely on the window and the sizes it records.
 * Once the display is lost, polling and drawing stop and shutdown leaves the window alone. The
 * free functions at the end find the platform through the engine and cope with its absence.
 */
#include "engine/render/DesktopPlatform.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Accelerometer.h"
#include "engine/input/GameControllers.h"
#include "engine/input/Input.h"
#include "engine/render/DisplayLoss.h"
#include "engine/render/FramePacer.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/ui/UiSystem.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {

Key MapKey(SDL_Keycode k, SDL_Scancode sc) {
    // The back key is recognised by scancode first, whatever keycode comes with it. The other keys
    // go by keycode, so letters follow the keyboard layout rather than the physical position.
    if (sc == SDL_SCANCODE_AC_BACK) return Key::Back;
    switch (k) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_w:
            return Key::W;
        case SDLK_a:
            return Key::A;
        case SDLK_s:
            return Key::S;
        case SDLK_d:
            return Key::D;
        case SDLK_q:
            return Key::Q;
        case SDLK_e:
            return Key::E;
        case SDLK_r:
            return Key::R;
        case SDLK_f:
            return Key::F;
        case SDLK_c:
            return Key::C;
        case SDLK_h:
            return Key::H;
        case SDLK_n:
            return Key::N;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftCtrl;
        case SDLK_RCTRL:
            return Key::RightCtrl;
        case SDLK_F1:
            return Key::F1;
        case SDLK_F2:
            return Key::F2;
        case SDLK_F3:
            return Key::F3;
        case SDLK_F12:
            return Key::F12;
        default:
            return Key::Unknown;
    }
}

// One frame every 100 ms.
constexpr int kHiddenFps = 10;
// Kept outside the class, so it can be set before a platform exists.
bool g_redrawEveryFrame = false;

class DesktopPlatform final : public Platform {
  public:
    // Also cleans up after an Open that failed halfway: Shutdown skips a context or window that
    // was never created.
    ~DesktopPlatform() override { Shutdown(); }

    bool Open(const DesktopOptions& o) {
        // By default SDL also reports touches as mouse events. With both translations off, one
        // finger or click does not arrive as two inputs.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Log::Error(std::string("[Render] SDL video could not start: ") + SDL_GetError());
            return false;
        }
        // These attributes must be set before the window is created, because SDL picks the pixel
        // format then.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, o.gles ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            o.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        if (o.msaaSamples > 0) {
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, o.msaaSamples);
        }
        // With high DPI allowed the drawable can have more pixels than the window has units, which
        // is why both sizes are tracked.
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                   o.height, flags);
        if (!window_ && o.msaaSamples > 0) {
            // Some drivers offer no multisampled visual; a plain one is better than no window.
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
            window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       o.width, o.height, flags);
        }
        if (!window_) {
            Log::Error(std::string("[Render] Cannot open the window: ") + SDL_GetError());
            return false;
        }
        DisplayLoss::Watch(window_);
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            Log::Error(std::string("[Render] Cannot create an ") +
                       (o.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " context: " + SDL_GetError());
            return false;
        }
        // The swap interval applies to the current context, which SDL_GL_CreateContext has just
        // set, so this cannot come earlier.
        SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
        Log::Info(std::string(epoxy_is_desktop_gl() ? "[Render] OpenGL " : "[Render] ") +
                  reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        // epoxy reports the version as 10 * major + minor, so 20 is printed as 2.0 and refused.
        // Desktop GL does not go through this check.
        if (o.gles && !epoxy_is_desktop_gl() && epoxy_gl_version() < 30) {
            Log::Error("[Render] The driver gave OpenGL ES " + std::to_string(epoxy_gl_version() / 10) + "." +
                       std::to_string(epoxy_gl_version() % 10) + "; the renderer needs 3.0");
            return false;
        }
        // A GL error during start is only logged; the window still opens.
        if (!renderer_.Init(!epoxy_is_desktop_gl()))
            Log::Warning("[Render] The renderer reported a GL error while starting");
        // Sizes are read here because the first frame and mouse position need them before a resize
        // event has come.
        UpdateScreenSize();
        // SDL may switch text input on by itself when video starts. Stopping it makes the real
        // state match textInput_, which begins as false.
        SDL_StopTextInput();
        AudioDevice::Open();
        return true;
    }

    void UpdateScreenSize() {
        SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
        SDL_GetWindowSize(window_, &winW_, &winH_);
        Input::SetScreenSize(glm::vec2(float(drawW_), float(drawH_)));
    }

    // Converts window units from the top left to drawable pixels from the bottom left. With an
    // 800x600 window and a 1600x1200 drawable, (100, 150) becomes (200, 900). An empty window uses
    // a factor of 1 instead of dividing by zero.
    glm::vec2 ToPixels(int x, int y) const {
        const float sx = winW_ > 0 ? float(drawW_) / float(winW_) : 1.0f;
        const float sy = winH_ > 0 ? float(drawH_) / float(winH_) : 1.0f;
        return glm::vec2(float(x) * sx, float(drawH_) - float(y) * sy);
    }

    void PollEvents() override {
        // Returns before touching SDL, so controllers and the accelerometer are not polled either.
        if (DisplayLoss::Lost()) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    Device::Quit();
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                        e.window.event == SDL_WINDOWEVENT_RESIZED)
                        UpdateScreenSize();
                    // The window's contents may be gone after these events, so the next Render
                    // must draw even if nothing in the scene changed.
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
                        redraw_ = true;
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Engine::ApplicationPause(true);
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Engine::ApplicationPause(false);
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    Key k = MapKey(e.key.keysym.sym, e.key.keysym.scancode);
                    // Auto-repeat arrives from SDL as further key-down events and is passed on as
                    // such. Keys without a mapping are dropped.
                    if (k != Key::Unknown) Input::SetKey(k, e.type == SDL_KEYDOWN);
                    break;
                }
                case SDL_TEXTINPUT:
                    Input::AddText(e.text.text);
                    break;
                case SDL_MOUSEMOTION:
                    // A second guard against mouse events that SDL makes from touches, besides the
                    // hints set in Open.
                    if (e.motion.which != SDL_TOUCH_MOUSEID)
                        Input::SetMousePosition(ToPixels(e.motion.x, e.motion.y));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (e.button.which == SDL_TOUCH_MOUSEID) break;
                    // The position goes first, so a click counts where it happened even if no
                    // motion event preceded it.
                    Input::SetMousePosition(ToPixels(e.button.x, e.button.y));
                    // Left is 0, right is 1, and every other button, side buttons included, counts
                    // as 2.
                    int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                            : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                  : 2;
                    Input::SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                }
                case SDL_MOUSEWHEEL:
                    Input::AddScroll(float(e.wheel.y));
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    Touch t;
                    // SDL's finger ids are 64 bits wide; keeping the low 31 gives a non-negative
                    // int. The id 0x100000005 becomes 5.
                    t.fingerId = int(e.tfinger.fingerId & 0x7fffffff);
                    // Finger coordinates run from 0 to 1 from the top left, so they scale by the
                    // drawable size and y is flipped. On 1600x1200, (0.25, 0.25) becomes (400,
                    // 900).
                    t.position = glm::vec2(e.tfinger.x * float(drawW_), (1.0f - e.tfinger.y) * float(drawH_));
                    t.phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                              : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                       : TouchPhase::Moved;
                    Input::SetTouch(t);
                    break;
                }
                default:
                    break;
            }
        }
        GameControllers::Poll();
        Accelerometer::Poll();
        // The soft keyboard / IME follows the focused input field.
        const bool wants = UiSystem::WantsTextInput();
        // SDL is told only when the wish changes, not on every poll.
        if (wants != textInput_) {
            textInput_ = wants;
            if (wants)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        }
    }

    void Render() override {
        if (DisplayLoss::Lost()) return;
        // An unchanged frame is not drawn; the last one stays on screen (no swap, so no stale back buffer).
        if (renderer_.RenderFrame(drawW_, drawH_, redraw_ || g_redrawEveryFrame)) SDL_GL_SwapWindow(window_);
        // One request forces one frame. While the display is lost the early return above leaves
        // the flag set.
        redraw_ = false;
    }

    bool Screenshot(const std::string& path) {
        // The frame is forced because an unchanged one would be skipped, leaving nothing fresh to
        // read. There is no swap here, so the picture on screen is not replaced.
        renderer_.RenderFrame(drawW_, drawH_, true);
        glFinish();
        std::vector<unsigned char> rgb;
        if (!renderer_.ReadPixels(drawW_, drawH_, rgb)) {
            Log::Error("[Render] Cannot read the frame for a screenshot");
            return false;
        }
        // Three bytes per pixel with no padding between rows: a width of 1600 gives a stride of
        // 4800 bytes.
        if (!stbi_write_png(path.c_str(), drawW_, drawH_, 3, rgb.data(), drawW_ * 3)) {
            Log::Error("[Render] Cannot write the screenshot " + path);
            return false;
        }
        Log::Info("[Render] Screenshot saved to " + path);
        return true;
    }

    // Holds the lower of the game's target rate and the player's cap ("graphics_fps_cap"); a minimised
    // or hidden window runs at a few frames a second, enough to keep the network and timers going.
    void WaitForNextFrame(double, int targetFps) override {
        using clock = std::chrono::steady_clock;
        const int cap = GraphicsSettings::FrameRateCap();
        // Zero or less means no limit on either side. Target 60 with cap 30 gives 30, target 0
        // with cap 30 gives 30, and target 30 with cap 60 stays 30.
        if (cap > 0 && (targetFps <= 0 || cap < targetFps)) targetFps = cap;
        // The loss test comes first so that the window of a dead display is not queried. The
        // hidden rate replaces the target outright, even a lower or unlimited one.
        if (DisplayLoss::Lost() || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)))
            targetFps = kHiddenFps;
        // Without a limit nothing sleeps here, and the pacer is left untouched.
        if (targetFps <= 0) return;
        const auto period =
            std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / targetFps));
        const auto now = clock::now();
        // The pacer lives across frames and works out the next due time from now and the period,
        // about 16.7 ms at 60 fps. A time already reached means no sleep. The steady clock keeps
        // changes to the system time out of this.
        const auto next = pacer_.Next(now, period);
        if (next > now) std::this_thread::sleep_until(next);
    }

    void Shutdown() override {
        // Shutdown can be called explicitly and runs again from the destructor; the flag makes the
        // second call do nothing.
        if (closed_) return;
        closed_ = true;
        GameControllers::Shutdown();
        Accelerometer::Shutdown();
        AudioDevice::Close();
        // Announced while the context still exists. The renderer_ member itself is destroyed
        // later, after the context has gone.
        GlRenderer::ContextLost();
        // A dead display cannot be asked to close its window; the process's end frees both.
        if (!DisplayLoss::Lost()) {
            // The context goes before the window it was created for.
            if (context_) SDL_GL_DeleteContext(context_);
            if (window_) SDL_DestroyWindow(window_);
        }
        context_ = nullptr;
        window_ = nullptr;
    }

    const GlRenderer& Renderer() const { return renderer_; }

  private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GlRenderer renderer_;
    // The draw sizes are in pixels, the win sizes in SDL's window units; UpdateScreenSize
    // refreshes them together.
    int drawW_ = 0, drawH_ = 0, winW_ = 0, winH_ = 0;
    bool textInput_ = false;
    bool closed_ = false;
    // Starts true so that the first Render draws.
    bool redraw_ = true;
    FramePacer pacer_;
};

}  // namespace

std::unique_ptr<Platform> CreateDesktopPlatform(const DesktopOptions& options) {
    auto p = std::make_unique<DesktopPlatform>();
    // On failure the half-opened platform is destroyed here, and the caller gets null after the
    // reason was logged.
    if (!p->Open(options)) return nullptr;
    return p;
}

bool SaveScreenshot(const std::string& pngPath) {
    // The cast gives null both when there is no platform and when it is of another kind.
    auto* p = dynamic_cast<DesktopPlatform*>(Engine::GetPlatform());
    if (!p) {
        Log::Error("[Render] A screenshot needs the desktop window (the engine is headless)");
        return false;
    }
    return p->Screenshot(pngPath);
}

void SetRedrawEveryFrame(bool always) {
    g_redrawEveryFrame = always;
}

RenderStats LastRenderStats() {
    auto* p = dynamic_cast<DesktopPlatform*>(Engine::GetPlatform());
    // Without the desktop window the result is value-initialised instead of an error.
    if (!p) return {};
    const GlRenderer::Stats& s = p->Renderer().LastStats();
    // The values are matched by position, so their order must follow the fields of RenderStats.
    // Drawn and kept frame counts come from the renderer itself, the rest from its last stats.
    return {s.drawCalls,
            s.uiDrawCalls,
            s.shadowDrawCalls,
            s.triangles,
            s.meshInstances,
            p->Renderer().FramesDrawn(),
            p->Renderer().FramesKept(),
            s.sceneWidth,
            s.sceneHeight,
            s.culledMeshes,
            s.environmentDrawCalls};
}

}  // namespace engine
