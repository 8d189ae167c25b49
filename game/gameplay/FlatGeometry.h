#pragma once
// Ground-plane geometry for driving: cars steer in x and z, so heights are dropped before comparing
// directions and distances.

#include <glm/glm.hpp>

namespace game {

inline glm::vec3 Flat(const glm::vec3& v) {
    return glm::vec3(v.x, 0.0f, v.z);
}

// The unit ground direction from `from` to `to`; `fallback` when the two stand on one spot.
inline glm::vec3 FlatDirection(const glm::vec3& from, const glm::vec3& to,
                               const glm::vec3& fallback = glm::vec3(0.0f, 0.0f, 1.0f)) {
    const glm::vec3 d = Flat(to - from);
    return glm::length(d) > 1e-4f ? glm::normalize(d) : fallback;
}

}  // namespace game
