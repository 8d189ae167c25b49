#pragma once
// engine::RectMask: clips the drawing and the pointer hits of everything below its node to its
// rectangle (scroll view viewports).

#include "engine/scene/Component.h"

namespace engine {

class RectMask : public Component {};

}  // namespace engine
