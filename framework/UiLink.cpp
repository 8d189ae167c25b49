#include "framework/UiLink.h"

#include "engine/scene/Node.h"

namespace Dorvek {

engine::RectTransform* UiLink::RectOf(engine::Node&) { return nullptr; }
float UiLink::HideAll(engine::Node&) { return 0.0f; }
void UiLink::AttachToCanvas(engine::Node&) {}

}  // namespace Dorvek
