#pragma once
// The system clipboard (text only): a code or a link the player copies to paste in another app.

#include <string>

namespace engine::Clipboard {

// False when the platform has no clipboard to give (no video system, a refusal).
bool SetText(const std::string& utf8);
// The clipboard's text, or empty.
std::string GetText();

}  // namespace engine::Clipboard
