#pragma once
// The colour that tells the player whether their progress has reached the server: plain green when
// it has, and while it has not, red pulsing towards yellow (1, 235/255, 4/255) five radians a second.
// The settings gear of the main menu and the profile tab's save button share it.

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace game {

inline glm::vec4 SaveStatusColour(bool profileModified, double gameTimeSeconds) {
    if (!profileModified) return {0.0f, 1.0f, 0.0f, 1.0f};
    const float e =
        std::clamp(0.5f + 0.5f * std::sin(5.0f * static_cast<float>(gameTimeSeconds)), 0.0f, 1.0f);
    return {1.0f, 0.92156863f * e, 0.015686275f * e, 1.0f};
}

}  // namespace game
