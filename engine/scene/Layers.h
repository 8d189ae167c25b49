#pragma once
// Named layers. A node has one layer (0..31); physics filters collisions and raycasts by layer masks.

#include <cstdint>
#include <string>

namespace engine {

class Layers {
  public:
    static constexpr int Default = 0;
    static constexpr int Props = 1;
    static constexpr int Detachables = 2;
    static constexpr int Vehicles = 3;
    static constexpr int Road = 4;
    static constexpr int Ball = 5;
    static constexpr int Bowling = 6;
    static constexpr int Psiton = 7;
    static constexpr int UI = 8;
    static constexpr int Ghost = 9;  // a car passing through the others for a moment
    static constexpr int Count = 32;

    // -1 for an unknown name.
    static int NameToLayer(const std::string& name);
    // "" for an unnamed layer.
    static std::string LayerToName(int layer);
    static std::uint32_t Mask(int layer) { return layer >= 0 && layer < Count ? (1u << layer) : 0u; }
    static std::uint32_t MaskOf(std::initializer_list<const char*> names);
};

}  // namespace engine
