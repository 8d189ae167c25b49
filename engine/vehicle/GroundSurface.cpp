#include "engine/vehicle/GroundSurface.h"

#include "engine/core/Log.h"
#include "engine/physics/Collision.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

DORVEK_COMPONENT(GroundSurface);

GroundSurface::Kind GroundSurface::Of(const RaycastHit& hit) {
    if (!hit.node) return Kind::Road;
    const auto* surface = hit.node->GetComponentInParent<GroundSurface>();
    return surface ? surface->kind : Kind::Road;
}

void GroundSurface::ReadFields(const Json& f, TemplateLinker&) {
    const std::string s = f.value("surface", std::string("Road"));
    if (s == "Dirt") {
        kind = Kind::Dirt;
    } else if (s == "Grass") {
        kind = Kind::Grass;
    } else {
        if (s != "Road") Log::Warning("[Vehicle] Unknown ground surface \"" + s + "\", taken as road");
        kind = Kind::Road;
    }
}

}  // namespace engine
