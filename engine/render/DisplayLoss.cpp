#include "engine/render/DisplayLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include "engine/core/Device.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::atomic<bool> lost{false};

// Xlib calls the first on a broken connection, then the second; where both return (instead of
// exiting) the display stays marked dead and later calls on it return at once.
int OnConnectionError(Display*) {
    DisplayLoss::MarkLost();
    return 0;
}
void OnConnectionLost(Display*, void*) {
    DisplayLoss::MarkLost();
}

// A request that was under way when the server went (a buffer swap) may still report a protocol
// error; once the display is lost those are expected, and Xlib's default would end the process.
using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler previousErrorHandler = nullptr;
int OnProtocolError(Display* display, XErrorEvent* error) {
    if (DisplayLoss::Lost()) return 0;
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

}  // namespace

void DisplayLoss::MarkLost() {
    if (lost.exchange(true)) return;
    Log::Error("[Render] The display went away; the game quits and saves");
    Device::Quit();
}

bool DisplayLoss::Lost() {
    return lost.load();
}

void DisplayLoss::Watch(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    // SDL loads Xlib itself; take the already loaded library rather than linking a second copy.
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    using SetExitHandler = void (*)(Display*, void (*)(Display*, void*), void*);
    using SetIoErrorHandler = int (*(*)(int (*)(Display*)))(Display*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    auto setExit = xlib ? reinterpret_cast<SetExitHandler>(::dlsym(xlib, "XSetIOErrorExitHandler")) : nullptr;
    auto setIoError =
        xlib ? reinterpret_cast<SetIoErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler")) : nullptr;
    auto setError = xlib ? reinterpret_cast<SetErrorHandler>(::dlsym(xlib, "XSetErrorHandler")) : nullptr;
    if (setExit == nullptr || setIoError == nullptr || setError == nullptr) {
        Log::Warning("[Render] This Xlib cannot report a lost display; losing it ends the game unsaved");
    } else {
        setIoError(&OnConnectionError);
        setExit(info.info.x11.display, &OnConnectionLost, nullptr);
        previousErrorHandler = setError(&OnProtocolError);
    }
    if (xlib) ::dlclose(xlib);
}

}  // namespace engine
