/*
 * Registers RectMask, a component with no fields or methods.
 */
#include "engine/ui/Mask.h"

#include "engine/scene/ComponentRegistry.h"

namespace engine {

DORVEK_COMPONENT(RectMask);

}  // namespace engine
