/*
 * Keeps the enabled probes in a list ordered by when they were enabled, and the last one is
 * active. With A enabled and then B, B is active; disabling B hands the role back to A without
 * raising A's revision.
 */
#include "engine/render/ReflectionProbe.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"

namespace engine {

DORVEK_COMPONENT(ReflectionProbe);

namespace {
std::vector<ReflectionProbe*>& EnabledProbes() {
    static std::vector<ReflectionProbe*> all;
    return all;
}
}  // namespace

ReflectionProbe* ReflectionProbe::Active() {
    return EnabledProbes().empty() ? nullptr : EnabledProbes().back();
}

void ReflectionProbe::OnEnable() {
    EnabledProbes().push_back(this);
    // Whatever was around it while it was off may have changed: the room is pictured anew.
    Refresh();
}

void ReflectionProbe::OnDisable() {
    std::erase(EnabledProbes(), this);
}

void ReflectionProbe::ReadFields(const Json& f, TemplateLinker&) {
    // Fields missing from the JSON keep their present values. The face size is held to 16 to 1024,
    // so 4000 becomes 1024.
    size = std::clamp(f.value("size", size), 16, 1024);
    nearClip = f.value("near", nearClip);
    farClip = f.value("far", farClip);
    // Layers named here are added to the mask already set; it is not cleared first.
    if (f.contains("ignoreLayers") && f["ignoreLayers"].is_array())
        for (const auto& name : f["ignoreLayers"]) {
            const int layer = name.is_string() ? Layers::NameToLayer(name.get<std::string>()) : -1;
            if (layer < 0)
                Log::Error("[Render] ReflectionProbe: unknown layer " + name.dump() + " in \"ignoreLayers\"");
            ignoredLayers |= Layers::Mask(layer);
        }
}

}  // namespace engine
