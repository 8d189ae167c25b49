/*
 * Converts between layer names and numbers, and combines names into bit masks, through one ordered
 * table.
 */
#include "engine/scene/Layers.h"

#include <array>

namespace engine {
namespace {
// A name's position is its layer number, so the order must match the constants in Layers.h.
const std::array<const char*, 10> kNames = {"Default", "Props",   "Detachables", "Vehicles", "Road",
                                            "Ball",    "Bowling", "Psiton",      "UI",       "Ghost"};
}

int Layers::NameToLayer(const std::string& name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<int>(i);
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= static_cast<int>(kNames.size())) return "";
    return kNames[static_cast<std::size_t>(layer)];
}

// An unknown name adds no bit; {"Road", "Ball"} gives 16 | 32 = 48.
std::uint32_t Layers::MaskOf(std::initializer_list<const char*> names) {
    std::uint32_t m = 0;
    for (const char* n : names) m |= Mask(NameToLayer(n));
    return m;
}

}  // namespace engine
