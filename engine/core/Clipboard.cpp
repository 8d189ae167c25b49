/*
 * Passes text to and from SDL's clipboard, giving up with false or an empty string when SDL video
 * is not running.
 */
#include "engine/core/Clipboard.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine::Clipboard {

bool SetText(const std::string& utf8) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    if (SDL_SetClipboardText(utf8.c_str()) != 0) {
        Log::Warning(std::string("[Clipboard] Copy refused: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::string GetText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() != SDL_TRUE) return {};
    char* text = SDL_GetClipboardText();
    std::string out = text != nullptr ? text : "";
    // The buffer from SDL belongs to the caller, so it is freed once copied; SDL_free accepts
    // null.
    SDL_free(text);
    return out;
}

}  // namespace engine::Clipboard
