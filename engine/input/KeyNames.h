#pragma once
// Names of keys as people type them in scripts and key-binding settings ("Up", "W", "Space",
// "LeftShift"); matched without regard to case.

#include <string>

#include "engine/input/Input.h"

namespace engine {

// Key::Unknown for a name we do not know.
Key KeyFromName(const std::string& name);
const char* KeyName(Key key);

}  // namespace engine
